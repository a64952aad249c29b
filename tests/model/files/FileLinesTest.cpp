// The lines of a whole file, handed out in place and counted as FileReader counts them.
#include <gtest/gtest.h>

#include <string>

#include "FileLines.h"
#include "FileReader.h"
#include "TestSupport.h"

namespace {

using Tervalion::FileLines;
using Tervalion::FileReader;
using Tervalion::String;

class FileLinesTest : public ::testing::Test {
protected:
    // Reads the text through a reader of the given block size.
    void ReadText(const std::string& text, int blockSize = 8)
    {
        TestSupport::WriteFile(dir / "file", text);
        FileReader reader(blockSize);
        ASSERT_TRUE(reader.Open((dir / "file").c_str()));
        lines.Read(reader);
    }

    TestSupport::TempDir dir;
    String buffer;
    FileLines lines{buffer};
};

TEST_F(FileLinesTest, LinesAndTheirCount)
{
    ReadText("one\n\n  \ntwo\r\nlast");
    EXPECT_FALSE(lines.AtEnd());
    EXPECT_STREQ(lines.NextLine(), "one");
    EXPECT_EQ(lines.GetLineNumber(), 1);
    EXPECT_STREQ(lines.NextNonBlankLine(), "two\r");    // blank lines passed over, counted
    EXPECT_EQ(lines.GetLineNumber(), 4);
    EXPECT_STREQ(lines.NextLine(), "last");             // a last line without a newline counts
    EXPECT_EQ(lines.GetLineNumber(), 4);
    EXPECT_TRUE(lines.AtEnd());
    EXPECT_EQ(lines.NextLine(), nullptr);

    ReadText("");
    EXPECT_TRUE(lines.AtEnd());
    EXPECT_EQ(lines.NextNonBlankLine(), nullptr);

    ReadText("\n \t\n");
    EXPECT_EQ(lines.NextNonBlankLine(), nullptr);
    EXPECT_EQ(lines.GetLineNumber(), 2);
}

TEST_F(FileLinesTest, ANulByteIsNoBlank)
{
    ReadText(std::string(" \0x\nnext\n", 9));
    const char* line = lines.NextNonBlankLine();
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, " ");                            // the text ends at the NUL for the word readers
    EXPECT_STREQ(lines.NextLine(), "next");
}

TEST_F(FileLinesTest, LargeFilesAndTheRestOfAFile)
{
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "line " + std::to_string(i) + "\n";
    ReadText(text, 4096);
    int count = 0;
    std::string last;
    while (const char* line = lines.NextLine()) {
        last = line;
        ++count;
    }
    EXPECT_EQ(count, 30000);
    EXPECT_EQ(last, "line 29999");
    EXPECT_EQ(lines.GetLineNumber(), 30000);

    // Only what is left in the reader is taken.
    TestSupport::WriteFile(dir / "file", "skipped\nkept\n");
    FileReader reader(4);
    ASSERT_TRUE(reader.Open((dir / "file").c_str()));
    reader.SkipLines(1);
    lines.Read(reader);
    EXPECT_STREQ(lines.NextLine(), "kept");
    EXPECT_EQ(lines.GetLineNumber(), 1);
}

}  // namespace
