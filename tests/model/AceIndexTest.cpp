// The index pass of the ACE reader: the AS header, one entry per CO line,
// and its errors.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AceTesting.h"
#include "ParseError.h"

namespace {

using AceTesting::ProjectRun;
using Tervalion::ContigIndexEntry;
using Tervalion::ParseError;

class AceIndexTest : public ::testing::Test {
protected:
    // The ACE file project.ace with the given text.
    ProjectRun& WithAce(const std::string& text)
    {
        TestSupport::MakeDir(dir / "edit_dir");
        TestSupport::WriteFile(dir / "edit_dir/project.ace", text);
        return project;
    }

    // The index's message when it fails, "" when it does not.
    std::string IndexError(const std::string& text)
    {
        try {
            WithAce(text).Index();
        } catch (const ParseError& error) {
            return error.what();
        }
        return "";
    }

    std::string AcePath() const { return dir / "edit_dir/project.ace"; }

    TestSupport::TempDir dir;
    ProjectRun project{dir.Path()};
};

TEST_F(AceIndexTest, EntriesPointAtTheirCoLines)
{
    const std::string text = "\n\nAS 2 3\n\nCO first 4 1 0 U\nAC*G\n\nAF r1 U 1\n\n\nCO second\r\nACGT\n";
    std::vector<ContigIndexEntry> index = WithAce(text).Index();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].name, "first");
    EXPECT_EQ(index[0].line, 5);
    EXPECT_EQ(index[1].name, "second");     // the carriage return is white space
    EXPECT_EQ(index[1].line, 11);
    // Seeking to an offset and reading one line gives the CO line back.
    EXPECT_EQ(AceTesting::LineAt(AcePath(), index[0].offset), "CO first 4 1 0 U");
    EXPECT_EQ(AceTesting::LineAt(AcePath(), index[1].offset), "CO second\r");
}

TEST_F(AceIndexTest, EntriesCountTheAfLinesUpToTheNextContig)
{
    // Every line whose first word is AF, before the first CO line none.
    const std::string text = "AS 3 5\nAF early U 1\nCO a\nAC\n\nAF r1 U 1\n  AF r2 C 1\nAFX r3 U 1\n\n"
                             "CO b\nAC\n\nRD r1 2 0 0\nCO c\nAC\n\nAF r4 U 1\nAF r5 U 1\nAF r6 U 1\n";
    std::vector<ContigIndexEntry> index = WithAce(text).Index();
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].placements, 2);
    EXPECT_EQ(index[1].placements, 0);
    EXPECT_EQ(index[2].placements, 3);
}

TEST_F(AceIndexTest, EveryCoLineCountsWhereverItStands)
{
    // A CO line inside a tag comment is taken as a contig too.
    const std::string text = "AS 1 1\nCO c1\nA\n\nCT{\nc1 comment consed 1 1 020202:121212\nCOMMENT{\nCO c2 in a comment\nC}\n}\n";
    std::vector<ContigIndexEntry> index = WithAce(text).Index();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1].name, "c2");
    EXPECT_EQ(index[1].line, 8);

    EXPECT_TRUE(WithAce("AS 0 0\n\nBQ\n").Index().empty());
}

TEST_F(AceIndexTest, MalformedFilesGiveTheirMessages)
{
    const std::string path = AcePath();
    struct Case {
        std::string text;
        ParseError error;
    };
    const Case cases[] = {
        {"", ParseError(path, 0, "unexpected EOF")},
        {"\n \n\t\n", ParseError(path, 3, "unexpected EOF")},
        {"\n\nCO c1\nAS\n", ParseError(path, 3, "expecting `AS' line")},
        {"ASX 1 1\n", ParseError(path, 1, "expecting `AS' line")},
        {"AS 1 1\nCO c1\nA\n\nCO\n", ParseError("", 0, "invalid `CO' line")},     // the message alone
        {"AS 1 1\nCO   \t\r\n", ParseError("", 0, "invalid `CO' line")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexError(c.text), c.error.what()) << c.text;
}

TEST_F(AceIndexTest, AFileThatCannotBeOpenedEndsTheRun)
{
    ConfigTesting::CaptureErr err;
    try {
        project.Reader().ReadContigIndex();
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    EXPECT_EQ(err.Text(), "ERROR: can not open the ACE file " + AcePath());
}

TEST_F(AceIndexTest, ThePassNamesTheFile)
{
    WithAce("AS 0 0\n");
    ConfigTesting::CaptureErr err;
    project.Reader().ReadContigIndex();
    EXPECT_EQ(err.Text(), "Reading the ACE file " + AcePath() + "\n");
}

}  // namespace
