// ReplacementFile: the target is replaced by a complete new file or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FileCallFaults.h"
#include "ReplacementFile.h"
#include "TestSupport.h"

using Tervalion::ReplacementFile;
using Tervalion::String;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

using TestSupport::Entries;

TEST(ReplacementFileTest, CommitReplacesTheTargetWithTheWholeText)
{
    TempDir dir;
    const std::string target = dir / "out.txt";
    WriteFile(target, "old\n");
    ReplacementFile file(4);  // a small buffer: the text crosses several hand-overs
    ASSERT_TRUE(file.Begin(String(target)));
    file.Write("new text\n");
    EXPECT_EQ(ReadFile(target), "old\n");  // untouched until the commit
    EXPECT_EQ(Entries(dir.Path()).size(), 2u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFile(target), "new text\n");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0600, 0u);  // not left private to the temporary file's mode
    EXPECT_EQ(file.Target().data, target);
}

TEST(ReplacementFileTest, AnUncommittedFileLeavesTheTargetAsItWas)
{
    TempDir dir;
    const std::string target = dir / "out.txt";
    WriteFile(target, "old\n");
    {
        ReplacementFile file;
        ASSERT_TRUE(file.Begin(String(target)));
        file.Write("partial");
        ASSERT_TRUE(file.Finish());  // complete, but never renamed
    }
    EXPECT_EQ(ReadFile(target), "old\n");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});

    ReplacementFile file;
    ASSERT_TRUE(file.Begin(String(target)));
    file.Write("discarded");
    file.Discard();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFile(target), "old\n");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});
}

TEST(ReplacementFileTest, FailuresLeaveNoTemporaryFile)
{
    TempDir dir;
    ReplacementFile file;
    // No folder to put the temporary file in.
    EXPECT_FALSE(file.Begin(String(dir / "missing/out.txt")));
    // A folder in the target's place: the rename fails, the folder stays.
    TestSupport::MakeDir(dir / "taken");
    ASSERT_TRUE(file.Begin(String(dir / "taken")));
    file.Write("text");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"taken"});
}

TEST(ReplacementFileTest, CommitWithModeGivesTheNewFileExactlyThatMode)
{
    TempDir dir;
    const std::string target = dir / "out.txt";
    WriteFile(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    // Neither the umask nor the old file's mode counts; only permission bits are set.
    const mode_t savedMask = umask(0077);
    ReplacementFile file;
    ASSERT_TRUE(file.Begin(String(target)));
    file.Write("new\n");
    const bool committed = file.CommitWithMode(04660);
    umask(savedMask);
    ASSERT_TRUE(committed);
    EXPECT_EQ(ReadFile(target), "new\n");
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});

    // A failed rename leaves the target and no temporary file.
    TestSupport::MakeDir(dir / "taken");
    ASSERT_TRUE(file.Begin(String(dir / "taken")));
    file.Write("text");
    EXPECT_FALSE(file.CommitWithMode(0660));
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"out.txt", "taken"}));
}

TEST(ReplacementFileTest, TemporaryNamesAreHiddenAndShortWhateverTheTarget)
{
    TempDir dir;
    // The longest name a file system entry can have.
    const std::string longest = dir / std::string(255, 'n');
    for (const std::string& target : {dir / "a", longest}) {
        ReplacementFile first;
        ReplacementFile second;
        ASSERT_TRUE(first.Begin(String(target))) << target.size();
        ASSERT_TRUE(second.Begin(String(target)));
        const std::vector<std::string> names = Entries(dir.Path());
        ASSERT_EQ(names.size(), 2u);  // two distinct temporary files
        // ".tmp", the process id, '.' and six characters.
        const std::string prefix = ".tmp" + std::to_string(getpid()) + ".";
        for (const std::string& name : names) {
            EXPECT_EQ(name.size(), prefix.size() + 6) << name;
            EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        }
        first.Write("first");
        second.Write("second");
        ASSERT_TRUE(first.Commit());
        ASSERT_TRUE(second.Commit());
        EXPECT_EQ(ReadFile(target), "second");
        EXPECT_EQ(Entries(dir.Path()).size(), 1u);
        std::remove(target.c_str());
    }
}

// A revertible commit keeps the replaced file until it is settled or reverted.
TEST(ReplacementFileTest, RevertibleCommitCanBeUndoneOrSettled)
{
    struct Case {
        const char* name;
        bool oldFile;   // a file stands at the target before
        bool revert;    // Revert, else Settle
    };
    for (const Case& c : {Case{"revert", true, true}, Case{"settle", true, false},
                          Case{"revertNew", false, true}, Case{"settleNew", false, false}}) {
        TempDir dir;
        const std::string target = dir / "out.txt";
        if (c.oldFile) WriteFile(target, "old\n");
        ReplacementFile file;
        ASSERT_TRUE(file.Begin(String(target))) << c.name;
        file.Write("new\n");
        ASSERT_TRUE(file.CommitRevertibly()) << c.name;
        EXPECT_EQ(ReadFile(target), "new\n") << c.name;
        // The old file stays under a second, hidden name.
        EXPECT_EQ(Entries(dir.Path()).size(), c.oldFile ? 2u : 1u) << c.name;
        if (c.revert) {
            EXPECT_TRUE(file.Revert()) << c.name;
        } else {
            file.Settle();
        }
        std::vector<std::string> expected;
        if (c.oldFile || !c.revert) expected.push_back("out.txt");
        EXPECT_EQ(Entries(dir.Path()), expected) << c.name;
        if (c.oldFile || !c.revert) {
            EXPECT_EQ(ReadFile(target), c.revert ? "old\n" : "new\n") << c.name;
        }
        EXPECT_FALSE(file.Revert()) << c.name;  // nothing left to undo
    }
}

TEST(ReplacementFileTest, FailedRevertibleCommitChangesNothing)
{
    TempDir dir;
    TestSupport::MakeDir(dir / "taken");
    WriteFile(dir / "taken/inside", "kept\n");
    ReplacementFile file;
    ASSERT_TRUE(file.Begin(String(dir / "taken")));
    file.Write("text");
    EXPECT_FALSE(file.CommitRevertibly());
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(ReadFile(dir / "taken/inside"), "kept\n");
    EXPECT_FALSE(file.Revert());
}

namespace {

using Outcome = ReplacementFile::BackupOutcome;

struct stat StatOf(const std::string& path)
{
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

// With a backup name: -keep keeps the old file as "<name>.bak" in place of
// an older one; without it, a "<name>.bak" that is there (it may be the
// user's own copy) stays as it is. The new file keeps the old file's
// permissions.
TEST(ReplacementFileTest, BackupNameFollowsTheKeepChoiceAndTheModeStays)
{
    struct Case {
        const char* name;
        bool keep;
        bool oldFile;       // out.txt exists (mode 0640)
        bool earlierBackup; // out.txt.bak there before
    };
    for (const Case& c : {Case{"keep", true, true, false}, Case{"keepOverEarlier", true, true, true},
                          Case{"earlierStays", false, true, true}, Case{"noBackup", false, true, false},
                          Case{"keepWithoutOld", true, false, false},
                          Case{"earlierStaysWithoutOld", false, false, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "out.txt";
        const std::string backup = target + ".bak";
        if (c.oldFile) {
            WriteFile(target, "old\n");
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }
        if (c.earlierBackup)
            WriteFile(backup, "earlier\n");
        const ino_t oldInode = c.oldFile ? StatOf(target).st_ino : 0;
        ReplacementFile file(4);
        ASSERT_TRUE(file.Begin(String(target)));
        EXPECT_EQ(std::string(file.BackupPath().data), backup);
        file.Write("new\n");
        ASSERT_EQ(file.CommitWithBackup(c.keep), Outcome::kReplaced);
        EXPECT_EQ(ReadFile(target), "new\n");
        EXPECT_EQ(StatOf(target).st_mode & 07777, c.oldFile ? 0640u : NewFileMode());
        const bool backupKept = c.keep && c.oldFile;
        std::vector<std::string> expected = {"out.txt"};
        if (backupKept || c.earlierBackup)
            expected.push_back("out.txt.bak");
        EXPECT_EQ(Entries(dir.Path()), expected);
        if (backupKept) {
            EXPECT_EQ(ReadFile(backup), "old\n");
            EXPECT_EQ(StatOf(backup).st_ino, oldInode);  // a second name, not a copy
        } else if (c.earlierBackup) {
            EXPECT_EQ(ReadFile(backup), "earlier\n");
        }
    }
}

TEST(ReplacementFileTest, BackupFailuresSayWhichStepFailed)
{
    struct Case {
        const char* name;
        bool keep;
        bool backupIsFolder;    // out.txt.bak is a folder with a file in it
        bool targetIsFolder;
        Outcome outcome;
        const char* target;     // the target's text afterwards ("" for the folder)
    };
    for (const Case& c : {Case{"backupNameTaken", true, true, false, Outcome::kNoBackup, "old\n"},
                          Case{"backupFolderUntouched", false, true, false, Outcome::kReplaced, "new\n"},
                          Case{"targetIsFolder", false, false, true, Outcome::kNotRenamed, ""}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "out.txt";
        if (c.targetIsFolder)
            TestSupport::MakeDir(target);
        else
            WriteFile(target, "old\n");
        if (c.backupIsFolder) {
            TestSupport::MakeDir(target + ".bak");
            WriteFile(target + ".bak/inside", "x");
        }
        ReplacementFile file;
        ASSERT_TRUE(file.Begin(String(target)));
        file.Write("new\n");
        EXPECT_EQ(file.CommitWithBackup(c.keep), c.outcome);
        std::vector<std::string> expected = {"out.txt"};
        if (c.backupIsFolder)
            expected.push_back("out.txt.bak");
        EXPECT_EQ(Entries(dir.Path()), expected);  // no temporary file, no second name
        if (!c.targetIsFolder) {
            EXPECT_EQ(ReadFile(target), c.target);
        }
    }
}

TEST(ReplacementFileTest, ANameTooLongForABackupHasNone)
{
    TempDir dir;
    const std::string target = dir / std::string(253, 'n');
    for (bool keep : {false, true}) {
        WriteFile(target, "old\n");
        ReplacementFile file;
        ASSERT_TRUE(file.Begin(String(target)));
        file.Write("new\n");
        EXPECT_EQ(file.CommitWithBackup(keep), keep ? Outcome::kNoBackup : Outcome::kReplaced);
        EXPECT_EQ(ReadFile(target), keep ? "old\n" : "new\n") << keep;
        EXPECT_EQ(Entries(dir.Path()).size(), 1u);
    }
}

// Where links are refused (here by the kernel's protection of other users'
// files), the backup is a complete copy with the old file's permissions.
TEST(ReplacementFileTest, ABackupIsACopyWhereLinksAreRefused)
{
    if (!TestSupport::RunningAsRoot())
        GTEST_SKIP() << "needs a file of another user: runs as root only";
    if (TestSupport::ReadFile("/proc/sys/fs/protected_hardlinks") != "1\n")
        GTEST_SKIP() << "links to other users' files are not refused here";
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const std::string target = dir / "out.txt";
    WriteFile(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    const ino_t oldInode = StatOf(target).st_ino;
    const int outcome = TestSupport::RunInChild(
        [&] {
            ReplacementFile file;
            if (!file.Begin(String(target)))
                return 100;
            file.Write("new\n");
            return static_cast<int>(file.CommitWithBackup(true));
        },
        true);
    EXPECT_EQ(outcome, static_cast<int>(Outcome::kReplaced));
    EXPECT_EQ(ReadFile(target), "new\n");
    EXPECT_EQ(ReadFile(target + ".bak"), "old\n");
    EXPECT_NE(StatOf(target + ".bak").st_ino, oldInode);
    EXPECT_EQ(StatOf(target + ".bak").st_mode & 07777, 0644u);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0644u);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"out.txt", "out.txt.bak"}));
}

// Where the file system has neither hard links nor RENAME_NOREPLACE, a
// revertible commit keeps a complete copy of the old file, with its mode,
// until it is settled or reverted; the target holds a file all the time.
TEST(ReplacementFileTest, WithoutLinksOrExclusiveRenamesTheOldFileIsKeptAsACopy)
{
    const FileCallFaults::CallsInUse calls(FileCallFaults::WithoutLinksOrExclusiveRenames());
    for (bool revert : {true, false}) {
        SCOPED_TRACE(revert ? "revert" : "settle");
        TempDir dir;
        const std::string target = dir / "out.txt";
        WriteFile(target, "old\n");
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        ReplacementFile file;
        ASSERT_TRUE(file.Begin(String(target)));
        file.Write("new\n");
        ASSERT_TRUE(file.CommitRevertibly()) << std::strerror(file.Error());
        EXPECT_EQ(ReadFile(target), "new\n");
        const std::vector<std::string> names = Entries(dir.Path());
        ASSERT_EQ(names.size(), 2u);
        const std::string kept = dir / names[0];   // the hidden name sorts first
        EXPECT_EQ(ReadFile(kept), "old\n");
        EXPECT_EQ(StatOf(kept).st_mode & 07777, 0640u);
        if (revert) {
            EXPECT_TRUE(file.Revert());
        } else {
            file.Settle();
        }
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});
        EXPECT_EQ(ReadFile(target), revert ? "old\n" : "new\n");
        EXPECT_EQ(StatOf(target).st_mode & 07777, revert ? 0640u : NewFileMode());
    }
}

// Where not even a copy can be made (here a file size limit stops it), the
// commit fails with the system's reason and changes nothing.
TEST(ReplacementFileTest, AnOldFileThatCannotBeKeptFailsTheCommitWithItsReason)
{
    const FileCallFaults::CallsInUse calls(FileCallFaults::WithoutLinksOrExclusiveRenames());
    TempDir dir;
    const std::string target = dir / "out.txt";
    const std::string old(65536, 'o');
    WriteFile(target, old);
    const TestSupport::FileSizeLimit limit(16384);
    ReplacementFile file;
    ASSERT_TRUE(file.Begin(String(target)));
    file.Write("new\n");
    EXPECT_FALSE(file.CommitRevertibly());
    EXPECT_EQ(file.Error(), EFBIG) << std::strerror(file.Error());
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});
}

// SetAside takes the old file away from the target before the commit and
// keeps it under a temporary name, which a later run would remove and never
// put back; Revert, or the end of a replacement that never committed, puts
// it back. The same with and without hard links and RENAME_NOREPLACE.
TEST(ReplacementFileTest, SetAsideFreesTheTargetUntilTheCommitAndCanBeUndone)
{
    enum class End { kSettle, kRevert, kNoCommitRevert, kNoCommitDestroyed };
    struct Case {
        const char* name;
        bool oldFile;
        End end;
        const char* expected;   // the target's text at the end; nullptr: no target
    };
    const std::vector<Case> cases = {
        {"settle", true, End::kSettle, "new\n"},
        {"revert", true, End::kRevert, "old\n"},
        {"revertBeforeCommit", true, End::kNoCommitRevert, "old\n"},
        {"destroyedBeforeCommit", true, End::kNoCommitDestroyed, "old\n"},
        {"settleNew", false, End::kSettle, "new\n"},
        {"revertNew", false, End::kRevert, nullptr},
        {"destroyedNew", false, End::kNoCommitDestroyed, nullptr},
    };
    const std::string prefix = ".tmp" + std::to_string(getpid()) + ".";
    for (bool withLinks : {true, false}) {
        const FileCallFaults::CallsInUse calls(withLinks ? Tervalion::FileCalls::System()
                                                         : FileCallFaults::WithoutLinksOrExclusiveRenames());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withLinks ? "" : ", no links"));
            TempDir dir;
            const std::string target = dir / "out.txt";
            if (c.oldFile) {
                WriteFile(target, "old\n");
                ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            }
            {
                ReplacementFile file;
                ASSERT_TRUE(file.Begin(String(target)));
                file.Write("new\n");
                ASSERT_TRUE(file.Finish());
                ASSERT_TRUE(file.SetAside()) << std::strerror(file.Error());
                EXPECT_FALSE(TestSupport::FileExists(target));
                // The temporary file and, kept under a plain temporary name, the old one.
                const std::vector<std::string> names = Entries(dir.Path());
                ASSERT_EQ(names.size(), c.oldFile ? 2u : 1u);
                for (const std::string& name : names) {
                    EXPECT_EQ(name.size(), prefix.size() + 6) << name;
                    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
                }
                if (c.end == End::kSettle || c.end == End::kRevert) {
                    ASSERT_TRUE(file.Commit());
                    EXPECT_EQ(ReadFile(target), "new\n");
                }
                if (c.end == End::kSettle) {
                    file.Settle();
                } else if (c.end != End::kNoCommitDestroyed) {
                    EXPECT_TRUE(file.Revert());
                }
            }
            if (c.expected == nullptr) {
                EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{});
                continue;
            }
            EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.txt"});
            EXPECT_EQ(ReadFile(target), c.expected);
            if (c.oldFile && std::string(c.expected) == "old\n") {
                EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
            }
        }
    }
}
