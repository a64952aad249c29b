// The files a process has made for a moment (temporary copies, the old file
// that a replacement keeps until it is sure), noted so that an interrupted
// run tidies up: on SIGINT or SIGTERM every noted file is removed, or renamed
// back to the name it was noted with, before the process ends.
//
// The list is read by a signal handler, so it is built from fixed slots whose
// paths are published with one atomic store; tidying uses only unlink and
// rename, which are safe inside a handler. One thread only.
#pragma once

#include <signal.h>

namespace Tervalion {

class TemporaryFiles {
public:
    // ---- The list ----
    // Notes path: a signal removes it, or renames it to restore when restore
    // is given. The ticket is for Forget; -1 when every slot is taken (the
    // file is then left where it is at a signal).
    static int Note(const char* path, const char* restore = nullptr);
    // Drops the note of a ticket; the file itself is not touched. Nothing for -1.
    static void Forget(int ticket);
    // Removes or renames back every noted file and empties the list. Only
    // async-signal-safe calls: for signal handlers, and for ends that skip
    // the destructors.
    static void Tidy() noexcept;

    // ---- Signals ----
    // SIGINT and SIGTERM tidy and then end the process as the signal would
    // have ended it (the same status seen by the parent). SIGXFSZ is
    // ignored: a write beyond a file size limit then fails like any other
    // failed write, which the writer reports and tidies, instead of ending
    // the process in the middle of a file.
    static void TidyOnSignals();

    // Holds SIGINT and SIGTERM back while it lives, so that a change in the
    // file system and the note that describes it are seen by a handler
    // together or not at all. Holds nest.
    class SignalHold {
    public:
        SignalHold();
        ~SignalHold();
        SignalHold(const SignalHold&) = delete;
        SignalHold& operator=(const SignalHold&) = delete;

    private:
        sigset_t saved;   // the signal mask before the hold
    };

    // The number of files that can be noted at once.
    static constexpr int kSlots = 16;
};

}  // namespace Tervalion
