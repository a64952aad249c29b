// The files a process has made for a moment (temporary copies, the old file
// that a replacement keeps until it is sure), noted so that an interrupted
// run tidies up: on SIGINT or SIGTERM every noted file is removed, or renamed
// back to the name it was noted with, before the process ends.
//
// Their names say whose they are: ".tmp", the process id, '.' and six random
// characters; a file moved aside from its own name adds '.' and that name.
// While such a file exists, its process holds a shared lock on it. A process
// that was killed (SIGKILL) can tidy nothing, so a later run, once it holds
// the project to itself, removes the files whose process is gone and whose
// lock nobody holds (RemoveDeadFiles), and puts a moved-aside file back
// where its own name is free.
//
// The list is read by a signal handler, so it is built from fixed slots whose
// paths are published with one atomic store; tidying uses only unlink and
// rename, which are safe inside a handler. Threads may note and forget files
// at the same time.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "String.h"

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

    // ---- Names ----
    // A fresh name beside path for a temporary file, drawn anew on every
    // call: ".tmp", this process's id, '.' and six random characters. Its
    // length does not depend on path's own name.
    static String TemporaryName(const String& path);
    // A fresh name beside path for the file at path while it is moved aside:
    // a temporary name, '.' and path's own name, so that a later run can put
    // it back. It may be too long for the file system.
    static String MovedAsideName(const String& path);
    // Takes the shared lock that marks a file of this process as in use on
    // a new descriptor of path (followed to the file it names); the
    // descriptor, or -1 when the file cannot be opened. Closing it ends the mark.
    static int MarkInUse(const char* path);

    // ---- After a kill ----
    // What RemoveDeadFiles did in one folder.
    struct Leftovers {
        struct Failure {
            std::string path;
            int error;                      // the system's error number
        };
        int removed = 0;                    // temporary files removed
        std::vector<std::string> restored;  // moved-aside files put back, by the path they are back at
        std::vector<Failure> failed;        // dead files that could not be removed or put back
    };
    // In folder (ending in '/'), the files named as above whose process no
    // longer runs and that nobody marks as in use: a temporary file is
    // removed; a moved-aside file is put back under its own name when that
    // is free, and removed when a file stands there (its replacement). Every
    // other file stays, whatever its name. A dead file that cannot be opened
    // to see whether it is in use (another user's) stays and counts as failed.
    // The files are opened through calls (the system's, or a test's).
    static Leftovers RemoveDeadFiles(const std::string& folder);
    // Whether no process of that id runs; one of another user's still
    // counts as running, and this process never counts as gone.
    static bool ProcessIsGone(long process);

    // ---- Signals ----
    // SIGINT and SIGTERM tidy and then end the process as the signal would
    // have ended it (the same status seen by the parent). SIGXFSZ is
    // ignored: a write beyond a file size limit then fails like any other
    // failed write, which the writer reports and tidies, instead of ending
    // the process in the middle of a file.
    static void TidyOnSignals();

    // Holds SIGINT and SIGTERM back while it lives, so that a change in the
    // file system and the note that describes it are seen by a handler
    // together or not at all. Holds nest: only the outermost of a thread
    // changes its signal mask.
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
    static constexpr int kSlots = 64;
};

}  // namespace Tervalion
