/*
 * Hands a file operation's result back unchanged, printing a message only on failure.
 */
#include "OutputFile.h"

#include <cstring>
#include <iostream>

namespace Corvane {

bool OutputFile::Reported(bool done) const
{
    if (done)
        return true;
    std::cerr << "ERROR: can not write file " << Target();
    // With error 0 the message ends after the path.
    if (Error() != 0)
        std::cerr << ": " << std::strerror(Error());
    std::cerr << "\n";
    return false;
}

}  // namespace Corvane
