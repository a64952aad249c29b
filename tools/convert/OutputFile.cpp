/*
 * Passes a file operation's result through unchanged, naming the target on failure.
 */
#include "OutputFile.h"

#include <iostream>

namespace Corvane {

bool OutputFile::Reported(bool done) const
{
    if (!done)
        std::cerr << "ERROR: can not write file " << Target() << "\n";
    return done;
}

}  // namespace Corvane
