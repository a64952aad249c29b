// ReplacementFile: the target is replaced by a complete new file or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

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
        for (const std::string& name : names) {
            EXPECT_EQ(name.size(), 10u) << name;
            EXPECT_EQ(name.rfind(".tmp", 0), 0u) << name;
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
