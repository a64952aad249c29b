// The converter's start-up: banner, version and help texts, the rc file and
// the flags, then the conversion run.
#pragma once

namespace Corvane {

class ConverterApp {
public:
    // Installs the handler of SIGSEGV and SIGBUS, and the tidying of
    // temporary files at SIGINT and SIGTERM; a file size limit makes writes
    // fail instead of ending the run (SIGXFSZ is ignored).
    ConverterApp();

    // Runs the program on its arguments (argv[0] is not looked at) and gives
    // the exit status: 0, or 1 when an output file could not be written. Ends
    // the process with status 0 after the version or help text; exceptions
    // (parse errors, the integer 1 of a failed folder or list) pass to main.
    int Run(int argc, const char* const argv[]);

    // The help text on standard error.
    static void PrintHelp();
};

}  // namespace Corvane
