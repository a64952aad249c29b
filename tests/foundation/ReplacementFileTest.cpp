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
