// Fuzz target: the input is written as an rc file to a temporary file of this
// process and loaded through the run context on fresh options with the
// program's start-up values. A malformed line is a ParseError, a bad flag
// line the flag parser's integer 1, the String and Vector errors const char*;
// anything else is a fault, and so are rank thresholds outside 0 to 99. HOME and TERVALION_PATH are cleared so that no
// rc file of the machine takes part.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "AnalysisRun.h"
#include "Application.h"
#include "Options.h"
#include "ParseError.h"

namespace {
std::string rcPath;
}

namespace {
// Takes every character and keeps none.
class SilentBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};
SilentBuffer silent;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("HOME");
    unsetenv("TERVALION_PATH");
    char pattern[] = "/tmp/rcfile-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        std::abort();
    close(fd);
    rcPath = pattern;
    // The loader's messages would drown the fuzzer's own output, which goes to
    // the same descriptor: std::cerr alone is silenced.
    std::cerr.rdbuf(&silent);
    std::atexit([] { unlink(rcPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(rcPath.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    Tervalion::AnalysisRun run;
    run.options = &options;
    try {
        run.LoadRcFile(rcPath);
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
