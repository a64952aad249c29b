// The lock of a project: flock on a lock file that names its holder.
#include "RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "TemporaryFiles.h"

namespace Tervalion {

namespace {

// Attempts when the lock file is removed by its holder between our opening
// and our locking it.
constexpr int kAttempts = 20;

// The process id written at the start of the file; 0 when there is none.
long ReadHolder(int fd)
{
    char text[24];
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    long process = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && process < 100000000; ++i)
        process = process * 10 + (text[i] - '0');
    return process;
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
        const int file = open(path.data, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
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
        const std::string text = std::to_string(getpid()) + "\n";
        if (ftruncate(file, 0) != 0 ||
            pwrite(file, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            error = errno;
            close(file);
            return Outcome::kFailed;
        }
        TemporaryFiles::SignalHold hold;
        fd = file;
        ticket = TemporaryFiles::Note(path.data);
        return Outcome::kTaken;
    }
    error = EAGAIN;
    return Outcome::kFailed;
}

void RunLock::Release()
{
    if (fd < 0)
        return;
    // Removed while still locked: a run that opened it meanwhile sees that
    // it is no longer the lock file and makes a new one.
    TemporaryFiles::SignalHold hold;
    unlink(path.data);
    TemporaryFiles::Forget(ticket);
    ticket = -1;
    close(fd);
    fd = -1;
}

}  // namespace Tervalion
