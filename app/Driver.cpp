// Application::ProcessAssembly: the spine of a run.
#include <iostream>
#include <string>

#include "AnalysisRun.h"
#include "Application.h"
#include "String.h"

namespace Tervalion {

void Application::ProcessAssembly(int argc, char** argv)
{
    AnalysisRun run;

    // "-rcfile" and its file are taken out; every other argument goes to the
    // flag parser, each followed by one blank.
    String flags;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-rcfile") {
            if (i + 1 >= argc) {
                std::cerr << "Error: `-rcfile' requires a single argument" << '\n';
                throw 1;
            }
            globalOptions.rcFile = argv[++i];
        } else {
            flags.AppendWord(argv[i]);
        }
    }

    run.ApplyRcFile(&globalOptions);
    // After the rc file, so that the command line wins.
    globalOptions.ParseFlags(String("COMMAND LINE "), flags);
    run.SetUpPaths();
}

}  // namespace Tervalion
