// Fuzz target: the input is the joined command line (every argument followed
// by one blank, as the driver builds it) given to the flag parser on fresh
// options with the program's start-up values. A bad flag or argument prints
// its message and throws the integer 1; the String and Vector errors are
// thrown as const char*; anything else is a fault, and so is a parse that
// succeeds but leaves a ranged option outside its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../FuzzSupport.h"
#include "Application.h"
#include "Options.h"
#include "String.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::SilenceErrorStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An argument cannot hold a NUL byte: the command line ends at the first.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    text += ' ';

    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    try {
        options.ParseFlags(Tervalion::String("COMMAND LINE "), Tervalion::String(text.c_str()));
    } catch (int code) {
        if (code != 1)
            std::abort();
        return 0;
    } catch (const char*) {
        return 0;
    }
    bool inRange = options.flankingLength >= 0 && options.flankingLength <= 50
                   && options.qualityLimit >= 0 && options.qualityLimit <= 50
                   && options.qualityWindow >= 5 && options.qualityWindow <= 50
                   && options.verbosity >= 0 && options.verbosity <= 3
                   && options.rankLimit >= 0 && options.rankLimit <= 6
                   && options.maxIndelLength >= 1 && options.maxIndelLength <= 50
                   && options.scoreLimit >= 0.0f && options.scoreLimit <= 99.0f
                   && options.indelScoreLimit >= 0.0f && options.indelScoreLimit <= 99.0f
                   && options.sourceIdStart >= -1
                   && (options.sourceIdStart < 0 || options.sourceIdLength >= 0);
    if (!inRange)
        std::abort();
    return 0;
}
