// Fuzz target: the input is written as an rc file to a temporary file of this
// process and loaded through the run context on fresh options with the
// program's start-up values. A malformed line is a ParseError, a bad flag
// line the flag parser's integer 1, the String and Vector errors const char*;
// anything else is a fault, and so are rank thresholds outside 0 to 99.
// HOME and TERVALION_PATH are cleared so that no rc file of the machine takes
// part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../FuzzSupport.h"
#include "AnalysisRun.h"
#include "Application.h"
#include "Options.h"
#include "ParseError.h"

namespace {
const std::string* rcPath = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("HOME");
    unsetenv("TERVALION_PATH");
    rcPath = &FuzzSupport::MakeInputFile("rcfile-fuzz");
    FuzzSupport::SilenceErrorStream();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::WriteInput(*rcPath, data, size);

    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    Tervalion::AnalysisRun run;
    run.options = &options;
    try {
        run.LoadRcFile(*rcPath);
    } catch (const Tervalion::ParseError&) {
    } catch (int code) {
        if (code != 1)
            std::abort();
    } catch (const char*) {
    }
    for (int rank : run.ranks) {
        if (rank < 0 || rank > 99)
            std::abort();
    }
    return 0;
}
