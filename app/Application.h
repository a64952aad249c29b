// The program tervalion: its one global object, made before main, holds the
// options record; Run is the top level that turns help and version requests,
// the driver's run and every exception into output and an exit status.
#pragma once

#include <functional>
#include <string>

#include "Options.h"

namespace Tervalion {

class AnalysisRun;

class Application {
public:
    // The start-up values of the options; installs the signal handlers
    // (SIGXFSZ ignored) and decouples the standard streams from stdio first.
    Application();

    // The exit status: 0 for help, version and a normal run; 1 when an
    // exception ended the run. An allocation failure is passed on after its
    // message and the closing note, so the process ends abnormally.
    int Run(int argc, char** argv);

    // Sets the run up from the rc file and the command line and analyses the
    // assembly; a failure leaves as an exception after its message (and
    // sets closingNote when files were replaced before it).
    void ProcessAssembly(int argc, char** argv);

    // The texts printed instead of a run; the help text shows the current
    // values of the options as their defaults.
    std::string GetVersionText() const;
    std::string GetHelpText() const;

    // Gives options the program's start-up values over the built-in defaults.
    static void AssignStartUpValues(Options& options);

    Options globalOptions;
    // Printed by Run after its message for a failed run: the files the run
    // replaced before it failed. Empty when there were none.
    std::string closingNote;
    // A seam for the tests: called once the index pass has read the ACE
    // file, before any other pass reads it. The program sets none.
    std::function<void()> afterIndexPass;

private:
    // ProcessAssembly's steps, on its run context.
    void ProcessAssemblyIn(AnalysisRun& run, int argc, char** argv);
};

// The handler of SIGSEGV, SIGBUS, SIGTERM and SIGINT: the files being
// replaced are tidied (TemporaryFiles), a message goes to standard error,
// then the process ends at once with the signal number as its status.
void OnSignal(int signalNumber);

}  // namespace Tervalion
