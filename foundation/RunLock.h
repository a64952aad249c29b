// An exclusive lock that one run holds on a project while it rewrites the
// project's files, so that a second run cannot mix its files with the
// first's. It is a kernel lock (flock) on a lock file: a run that is killed
// never leaves it held. The lock file holds its holder's process id, for the
// message of a run that finds it held; the holder removes the file as it
// lets go, and at SIGINT or SIGTERM through TemporaryFiles.
//
// A killed run leaves its lock file, which may belong to another user of a
// shared project and be readable only. A flock needs no write access, so
// such a file serves all the same: its taker replaces it by a file of its
// own where the folder lets it, and otherwise holds the lock on it without
// naming itself.
#pragma once

#include "String.h"

namespace Tervalion {

class RunLock {
public:
    RunLock() = default;
    // Lets go of a lock that is held.
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // ---- Taking and letting go ----
    enum class Outcome {
        kTaken,         // this process holds the lock
        kHeld,          // another process holds it (Holder() names it)
        kFailed,        // no lock file could be made or locked (Error() says why)
    };
    // Takes the lock of the lock file at path without waiting, making the
    // file when there is none, and writes this process's id into it. A file
    // at path that is a link, is no plain file or has a second name is never
    // written: kFailed. A file that may only be read is taken all the same;
    // a file whose id cannot be written (a full disk) is removed: kFailed.
    [[nodiscard]] Outcome Take(const String& path);
    // Removes the lock file and lets go; nothing when no lock is held.
    void Release();

    // ---- What happened ----
    const String& Path() const { return path; }
    // After kHeld: the process id written in the lock file, when that
    // process still runs; 0 when it names none or a process that has ended
    // (the killed run whose file a later holder could not write).
    long Holder() const { return holder; }
    // After kFailed: the system's error number.
    int Error() const { return error; }

private:
    // Holds the lock on file, which is the lock file now; called while
    // SIGINT and SIGTERM are held.
    void Hold(int file);

    String path;            // the lock file
    int fd = -1;            // open on the lock file while the lock is held
    int ticket = -1;        // the TemporaryFiles note that removes it at a signal
    long holder = 0;
    int error = 0;
};

}  // namespace Tervalion
