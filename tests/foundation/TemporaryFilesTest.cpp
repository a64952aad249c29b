// TemporaryFiles: SIGINT and SIGTERM leave no temporary file and no half-done
// replacement behind, and end the process as the signal would have; what a
// process that could not tidy left is removed or put back once it has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileCallFaults.h"
#include "ReplacementFile.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"

using Tervalion::ReplacementFile;
using Tervalion::String;
using Tervalion::TemporaryFiles;
using TestSupport::Entries;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

using Names = std::vector<std::string>;

// Runs work in a child process with the signal handlers in force and gives
// its wait status; work is expected to end the child by a signal.
int InChild(const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        TemporaryFiles::TidyOnSignals();
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST(TemporaryFilesTest, SignalsUndoWhateverIsInProgress)
{
    struct Case {
        const char* name;
        int signalNumber;
        bool oldFile;                                 // a file stands at the target before
        std::function<void(ReplacementFile&)> stage;  // how far the replacement gets
    };
    const std::vector<Case> cases = {
        {"writing", SIGTERM, true, [](ReplacementFile&) {}},
        {"finished", SIGINT, true, [](ReplacementFile& f) { (void)f.Finish(); }},
        {"revertible", SIGTERM, true, [](ReplacementFile& f) { (void)f.CommitRevertibly(); }},
        {"revertibleNew", SIGINT, false, [](ReplacementFile& f) { (void)f.CommitRevertibly(); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string target = dir / "out.txt";
        if (c.oldFile) WriteFile(target, "old\n");
        const int status = InChild([&] {
            ReplacementFile file;
            if (!file.Begin(String(target))) _exit(1);
            file.Write("new\n");
            c.stage(file);
            raise(c.signalNumber);
            _exit(2);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signalNumber) << c.name;
        EXPECT_EQ(Entries(dir.Path()), c.oldFile ? Names{"out.txt"} : Names{}) << c.name;
        if (c.oldFile) {
            EXPECT_EQ(ReadFile(target), "old\n") << c.name;
        }
    }
}

TEST(TemporaryFilesTest, NotedFilesAreRemovedOrRenamedBackAndForgottenOnesStay)
{
    TempDir dir;
    WriteFile(dir / "remove", "");
    WriteFile(dir / "forgotten", "");
    WriteFile(dir / "moved", "back\n");
    const int status = InChild([&] {
        TemporaryFiles::Note((dir / "remove").c_str());
        TemporaryFiles::Forget(TemporaryFiles::Note((dir / "forgotten").c_str()));
        TemporaryFiles::Note((dir / "moved").c_str(), (dir / "original").c_str());
        kill(getpid(), SIGTERM);
        _exit(2);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Entries(dir.Path()), (Names{"forgotten", "original"}));
    EXPECT_EQ(ReadFile(dir / "original"), "back\n");
}

TEST(TemporaryFilesTest, HoldDefersTheSignalAndAFullListRefusesNotes)
{
    TempDir dir;
    const int status = InChild([&] {
        std::vector<int> tickets;
        for (int i = 0; i < TemporaryFiles::kSlots; ++i)
            tickets.push_back(TemporaryFiles::Note("/nonexistent/file"));
        if (TemporaryFiles::Note("/nonexistent/more") != -1) _exit(3);
        for (int ticket : tickets) TemporaryFiles::Forget(ticket);
        {
            TemporaryFiles::SignalHold hold;
            raise(SIGTERM);
            // Still running: the signal waits for the end of the hold.
            WriteFile(dir / "reached", "");
        }
        _exit(2);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Entries(dir.Path()), Names{"reached"});
}

// The names that replacements give their files tell a later process whose
// they are: once their process has ended, RemoveDeadFiles removes a
// temporary file and puts a file moved aside back under its own name, or
// removes it where its own name has been taken meanwhile; also where the
// file system has neither hard links nor RENAME_NOREPLACE.
TEST(TemporaryFilesTest, FilesOfAnEndedProcessGoOrComeBack)
{
    for (bool withLinks : {true, false}) {
        SCOPED_TRACE(withLinks ? "the system's calls" : "no links, no RENAME_NOREPLACE");
        TempDir dir;
        const std::string folder = dir.Path() + "/";
        WriteFile(dir / "moved", "the old file\n");
        WriteFile(dir / "replaced", "the old file\n");
        const pid_t child = fork();
        if (child == 0) {
            const String temporary = TemporaryFiles::TemporaryName(String(dir / "new"));
            WriteFile(temporary.data, "half written");
            for (const char* name : {"moved", "replaced"}) {
                const std::string path = dir / name;
                const String aside = TemporaryFiles::MovedAsideName(String(path));
                if (rename(path.c_str(), aside.data) != 0)
                    _exit(1);
            }
            WriteFile(dir / "replaced", "the new file\n");
            _exit(0);   // as a killed process would: nothing tidied
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(Entries(dir.Path()).size(), 4u);
        // Another process's files of this form stay while it runs: this one's own.
        const String own = TemporaryFiles::TemporaryName(String(dir / "mine"));
        WriteFile(own.data, "in progress");

        const FileCallFaults::CallsInUse calls(withLinks ? Tervalion::FileCalls::System()
                                                         : FileCallFaults::WithoutLinksOrExclusiveRenames());
        const TemporaryFiles::Leftovers leftovers = TemporaryFiles::RemoveDeadFiles(folder);
        EXPECT_EQ(leftovers.removed, 2);
        EXPECT_EQ(leftovers.restored, Names{dir / "moved"});
        EXPECT_TRUE(leftovers.failed.empty());
        EXPECT_EQ(Entries(dir.Path()), (Names{std::string(own.data).substr(folder.size()), "moved", "replaced"}));
        EXPECT_EQ(ReadFile(dir / "moved"), "the old file\n");
        EXPECT_EQ(ReadFile(dir / "replaced"), "the new file\n");
    }
}

// A dead file that cannot be opened (another user's, here refused by the
// file calls: the tests run as root) cannot be seen not to be in use: it
// stays and is reported, never passed over without a word. A link with a
// dead file's name is no file of a replacement and stays without a word.
TEST(TemporaryFilesTest, ADeadFileThatCannotBeOpenedStaysAndIsReported)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    const pid_t child = fork();
    if (child == 0) {
        WriteFile(TemporaryFiles::TemporaryName(String(dir / "new")).data, "half written");
        _exit(symlink("new", TemporaryFiles::TemporaryName(String(dir / "link")).data) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    const Names before = Entries(dir.Path());
    ASSERT_EQ(before.size(), 2u);

    Tervalion::FileCalls anotherUser = Tervalion::FileCalls::System();
    anotherUser.openFile = [](const char* path, int flags, mode_t mode) {
        struct stat info;
        if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) {
            errno = EACCES;
            return -1;
        }
        return Tervalion::FileCalls::System().openFile(path, flags, mode);
    };
    const FileCallFaults::CallsInUse use(anotherUser);
    const TemporaryFiles::Leftovers leftovers = TemporaryFiles::RemoveDeadFiles(folder);
    EXPECT_EQ(leftovers.removed, 0);
    EXPECT_TRUE(leftovers.restored.empty());
    ASSERT_EQ(leftovers.failed.size(), 1u);
    struct stat link;
    ASSERT_EQ(lstat(leftovers.failed[0].path.c_str(), &link), 0);
    EXPECT_TRUE(S_ISREG(link.st_mode)) << leftovers.failed[0].path;
    EXPECT_EQ(leftovers.failed[0].error, EACCES);
    EXPECT_EQ(Entries(dir.Path()), before);
}

// Threads that note and forget files at the same time never share a slot.
TEST(TemporaryFilesTest, ThreadsNoteAndForgetTogether)
{
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&clashes] {
            for (int i = 0; i < 2000; ++i) {
                const int first = TemporaryFiles::Note("/nonexistent/a");
                const int second = TemporaryFiles::Note("/nonexistent/b", "/nonexistent/c");
                if (first < 0 || second < 0 || first == second)
                    ++clashes;
                TemporaryFiles::Forget(first);
                TemporaryFiles::Forget(second);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
    // Every slot is free again.
    std::vector<int> tickets;
    for (int i = 0; i < TemporaryFiles::kSlots; ++i)
        tickets.push_back(TemporaryFiles::Note("/nonexistent/d"));
    EXPECT_EQ(std::count(tickets.begin(), tickets.end(), -1), 0);
    for (int ticket : tickets)
        TemporaryFiles::Forget(ticket);
}
