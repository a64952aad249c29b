// The lock of a project: flock on a lock file that names its holder.
#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FileCalls.h"
#include "TemporaryFiles.h"

namespace Tervalion {

namespace {

// Attempts when the lock file is removed (by its holder as it lets go, or by
// a run that replaces a file it may only read) between our opening and our
// locking it.
constexpr int kAttempts = 20;

// The process id written at the start of the file, when that process still
// runs; 0 otherwise. A holder that could not write the file leaves the id of
// the killed run before it there, which names no holder.
long ReadHolder(int fd)
{
    char text[24];
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    long process = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && process < 100000000; ++i)
        process = process * 10 + (text[i] - '0');
    return process > 0 && !TemporaryFiles::ProcessIsGone(process) ? process : 0;
}

// Writes this process's id over the text of the file; false, with errno set,
// when it cannot. The id goes first and the rest is cut after, so that a
// reader meanwhile never finds the file empty.
bool WriteHolder(int fd)
{
    const std::string text = std::to_string(getpid()) + "\n";
    const ssize_t written = FileCalls::Current().writeAt(fd, text.data(), text.size(), 0);
    if (written != static_cast<ssize_t>(text.size())) {
        if (written >= 0)
            errno = ENOSPC;   // a few bytes at the start, cut short: the disk is full
        return false;
    }
    return ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// Whether fd is still the file at path, a plain file with no second name.
bool IsTheLockFile(int fd, const String& path, int& reason)
{
    struct stat opened;
    struct stat named;
    if (fstat(fd, &opened) != 0) {
        reason = errno;
        return false;
    }
    if (!S_ISREG(opened.st_mode) || opened.st_nlink > 1) {
        reason = S_ISREG(opened.st_mode) ? EMLINK : EINVAL;
        return false;
    }
    reason = 0;
    return lstat(path.data, &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

}  // namespace

RunLock::~RunLock()
{
    Release();
}

RunLock::Outcome RunLock::Take(const String& lockPath)
{
    Release();
    path = lockPath;
    holder = 0;
    error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // SIGINT and SIGTERM wait until the file is this run's and noted for
        // their tidying, or closed: a file made here never stays behind.
        TemporaryFiles::SignalHold hold;
        // A lock file that this user may only read (another user's killed
        // run left it) can be locked all the same.
        bool writable = true;
        int file = FileCalls::Current().openFile(path.data, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file < 0 && errno == EACCES) {
            writable = false;
            file = FileCalls::Current().openFile(path.data, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
            if (file < 0 && errno == ENOENT) {
                error = EACCES;   // none to read, and none can be made; or its holder just removed it
                continue;
            }
        }
        if (file < 0) {
            error = errno;
            return Outcome::kFailed;
        }
        if (flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            if (reason == EWOULDBLOCK)
                holder = ReadHolder(file);
            close(file);
            error = reason == EWOULDBLOCK ? 0 : reason;
            return reason == EWOULDBLOCK ? Outcome::kHeld : Outcome::kFailed;
        }
        int reason = 0;
        if (!IsTheLockFile(file, path, reason)) {
            close(file);
            if (reason != 0) {
                error = reason;
                return Outcome::kFailed;
            }
            continue;   // its holder removed it as it let go: the lock is a new file's
        }
        if (!writable) {
            // The id in it is the killed run's. Removed under the lock, as a
            // holder removes it when it lets go, it makes way for a file of
            // this run's own; a folder that keeps it leaves the lock on it.
            if (FileCalls::Current().unlink(path.data) == 0) {
                close(file);
                continue;
            }
            Hold(file);
            return Outcome::kTaken;
        }
        if (!WriteHolder(file)) {
            // Held, the file is this run's to remove: nothing of it stays
            // behind (on a full disk, an empty file).
            error = errno;
            FileCalls::Current().unlink(path.data);
            close(file);
            return Outcome::kFailed;
        }
        Hold(file);
        return Outcome::kTaken;
    }
    if (error == 0)
        error = EAGAIN;
    return Outcome::kFailed;
}

void RunLock::Hold(int file)
{
    fd = file;
    ticket = TemporaryFiles::Note(path.data);
}

void RunLock::Release()
{
    if (fd < 0)
        return;
    // Removed while still locked: a run that opened it meanwhile sees that
    // it is no longer the lock file and makes a new one.
    TemporaryFiles::SignalHold hold;
    FileCalls::Current().unlink(path.data);
    TemporaryFiles::Forget(ticket);
    ticket = -1;
    close(fd);
    fd = -1;
}

}  // namespace Tervalion
