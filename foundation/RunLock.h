// An exclusive lock that one run holds on a project while it rewrites the
// project's files, so that a second run cannot mix its files with the
// first's. It is a kernel lock (flock) on a lock file: a run that is killed
// never leaves it held. The lock file holds its holder's process id, for the
// message of a run that finds it held; the holder removes the file as it
// lets go, and at SIGINT or SIGTERM through TemporaryFiles.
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
    // file when there is none. A file at path that is a link, is no plain
    // file or has a second name is never written: kFailed.
    [[nodiscard]] Outcome Take(const String& path);
    // Removes the lock file and lets go; nothing when no lock is held.
    void Release();

    // ---- What happened ----
    const String& Path() const { return path; }
    // After kHeld: the process id written in the lock file; 0 when it names none.
    long Holder() const { return holder; }
    // After kFailed: the system's error number.
    int Error() const { return error; }

private:
    String path;            // the lock file
    int fd = -1;            // open on the lock file while the lock is held
    int ticket = -1;        // the TemporaryFiles note that removes it at a signal
    long holder = 0;
    int error = 0;
};

}  // namespace Tervalion
