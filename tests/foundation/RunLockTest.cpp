// RunLock: one holder at a time; a lock file that a killed run of another
// user left, and that may only be read, is taken all the same; the id a
// second taker reports is a running holder's or none; a lock file whose id
// cannot be written is not left behind.
//
// The tests run as root, whom no file permission stops, so the faults of
// another user and of a full disk come from file calls put in for a test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "FileCallFaults.h"
#include "RunLock.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"

using Tervalion::FileCalls;
using Tervalion::RunLock;
using Tervalion::String;
using TestSupport::FileExists;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Outcome = RunLock::Outcome;

namespace {

const std::string kOwnId = std::to_string(getpid()) + "\n";

// The id of a process that has ended, as a killed run's.
std::string EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}

// Opens as a user who is neither root nor the owner would: a file without
// any write permission cannot be opened for writing.
int OpenAsAnotherUser(const char* path, int flags, mode_t mode)
{
    struct stat info;
    if ((flags & O_ACCMODE) != O_RDONLY && stat(path, &info) == 0 && (info.st_mode & 0222) == 0) {
        errno = EACCES;
        return -1;
    }
    return FileCalls::System().openFile(path, flags, mode);
}

// Opens as in a folder that this user may read but not write: nothing opens
// for writing, and nothing can be made.
int OpenInAReadOnlyFolder(const char* path, int flags, mode_t mode)
{
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    return FileCalls::System().openFile(path, flags, mode);
}

// Removes as in a folder that keeps other users' files (the sticky bit).
int RemoveNothing(const char*)
{
    errno = EPERM;
    return -1;
}

ssize_t WriteOnAFullDisk(int, const void*, std::size_t, off_t)
{
    errno = ENOSPC;
    return -1;
}

ssize_t WriteCutShort(int fd, const void* data, std::size_t, off_t offset)
{
    return pwrite(fd, data, 1, offset);
}

FileCalls With(int (*openFile)(const char*, int, mode_t), int (*unlink)(const char*) = nullptr,
               ssize_t (*writeAt)(int, const void*, std::size_t, off_t) = nullptr)
{
    FileCalls calls = FileCalls::System();
    if (openFile != nullptr)
        calls.openFile = openFile;
    if (unlink != nullptr)
        calls.unlink = unlink;
    if (writeAt != nullptr)
        calls.writeAt = writeAt;
    return calls;
}

}  // namespace

// What a run that finds the lock held reports as its holder, by the text of
// the lock file: its holder's id, never the id of a process that has ended
// (left by a killed run when its next holder could not write the file).
TEST(RunLockTest, ASecondTakerReportsOnlyARunningHolder)
{
    TempDir dir;
    const String lock((dir / ".tervalion.lock").c_str());
    RunLock first;
    ASSERT_EQ(first.Take(lock), Outcome::kTaken);
    EXPECT_EQ(ReadFile(lock.data), kOwnId);
    struct Case {
        std::string text;
        long holder;
    };
    for (const Case& c : {Case{kOwnId, getpid()}, Case{EndedProcess() + "\n", 0}, Case{"", 0},
                          Case{"the holder\n", 0}}) {
        SCOPED_TRACE(c.text);
        WriteFile(lock.data, c.text);
        RunLock second;
        EXPECT_EQ(second.Take(lock), Outcome::kHeld);
        EXPECT_EQ(second.Holder(), c.holder);
    }
    first.Release();
    EXPECT_FALSE(FileExists(lock.data));
}

// A lock file that a killed run left and this user may only read (mode
// 0444 here, 0644 of another user in a shared project): the lock is taken.
// Where the folder lets the file go, it is replaced by one that names this
// run; where it keeps it, the killed run's id stays in it and a second
// taker names no holder.
TEST(RunLockTest, ALockFileThatMayOnlyBeReadIsTaken)
{
    struct Case {
        const char* folder;
        FileCalls calls;
        bool replaced;
    };
    for (const Case& c : {Case{"lets it go", With(OpenAsAnotherUser), true},
                          Case{"keeps it", With(OpenAsAnotherUser, RemoveNothing), false}}) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        const String lock((dir / ".tervalion.lock").c_str());
        const std::string killed = EndedProcess() + "\n";
        WriteFile(lock.data, killed);
        ASSERT_EQ(chmod(lock.data, 0444), 0);

        const FileCallFaults::CallsInUse use(c.calls);
        RunLock first;
        ASSERT_EQ(first.Take(lock), Outcome::kTaken) << std::strerror(first.Error());
        EXPECT_EQ(ReadFile(lock.data), c.replaced ? kOwnId : killed);
        RunLock second;
        EXPECT_EQ(second.Take(lock), Outcome::kHeld);
        EXPECT_EQ(second.Holder(), c.replaced ? getpid() : 0);
        first.Release();
        EXPECT_EQ(FileExists(lock.data), !c.replaced);
        EXPECT_EQ(second.Take(lock), Outcome::kTaken);
    }

    // No file to read, and none can be made: the system's reason.
    TempDir dir;
    const FileCallFaults::CallsInUse use(With(OpenInAReadOnlyFolder));
    RunLock lock;
    EXPECT_EQ(lock.Take(String((dir / ".tervalion.lock").c_str())), Outcome::kFailed);
    EXPECT_EQ(lock.Error(), EACCES);
}

// A lock file whose id cannot be written (the disk is full) fails the take
// with the system's reason and is removed, whether it was made or left by a
// killed run: no empty or stale file stays.
TEST(RunLockTest, ALockFileWhoseIdCannotBeWrittenIsNotLeftBehind)
{
    const FileCalls fullDisk = With(nullptr, nullptr, WriteOnAFullDisk);
    const FileCalls cutShort = With(nullptr, nullptr, WriteCutShort);
    for (const FileCalls* calls : {&fullDisk, &cutShort}) {
        for (bool leftover : {false, true}) {
            SCOPED_TRACE(std::string(calls == &fullDisk ? "full disk" : "cut short") +
                         (leftover ? ", a killed run's file" : ", no file"));
            TempDir dir;
            const String lock((dir / ".tervalion.lock").c_str());
            if (leftover)
                WriteFile(lock.data, EndedProcess() + "\n");
            const FileCallFaults::CallsInUse use(*calls);
            RunLock taker;
            EXPECT_EQ(taker.Take(lock), Outcome::kFailed);
            EXPECT_EQ(taker.Error(), ENOSPC);
            EXPECT_FALSE(FileExists(lock.data));
        }
    }
}

// SIGTERM or SIGINT at any of the lock's file calls (the lock file's making
// among them, before its taker has noted it for the signal's tidying) ends
// the taker and leaves no lock file; a lock file another run holds stays.
TEST(RunLockTest, ASignalWhileTheLockIsTakenLeavesNoLockFile)
{
    for (int signalNumber : {SIGTERM, SIGINT}) {
        for (bool heldByAnother : {false, true}) {
            for (bool after : {false, true}) {
                for (int chosen = 0; chosen < 3; ++chosen) {
                    SCOPED_TRACE(std::to_string(signalNumber) + (heldByAnother ? ", held by another" : "") +
                                 (after ? ", after" : ", before") + " call " + std::to_string(chosen));
                    TempDir dir;
                    const String path((dir / ".tervalion.lock").c_str());
                    // Another run's lock: a flock of this process, which the
                    // child's tidying knows nothing of.
                    int other = -1;
                    if (heldByAnother) {
                        WriteFile(path.data, kOwnId);
                        other = open(path.data, O_RDWR | O_CLOEXEC);
                        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
                    }
                    const int status = TestSupport::RunInChild([&] {
                        Tervalion::TemporaryFiles::TidyOnSignals();
                        FileCallFaults::InterruptHere({{}, chosen, after, FileCallFaults::SignalSelf(signalNumber)});
                        RunLock lock;
                        return lock.Take(path) == Outcome::kHeld ? 3 : 0;
                    });
                    // A take that another run's lock stops makes one call: the
                    // later ones are never met.
                    EXPECT_EQ(status, heldByAnother && chosen > 0 ? 3 : 128 + signalNumber);
                    EXPECT_EQ(FileExists(path.data), heldByAnother);
                    if (other >= 0)
                        close(other);
                }
            }
        }
    }
}
