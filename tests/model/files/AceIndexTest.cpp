// The index pass of the ACE reader: the AS header, one entry per CO line,
// and its errors.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AceTesting.h"
#include "ParseError.h"
#include "ReMatcher.h"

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
    const std::string text = "\n\nAS 2 3\n\nCO first 4 0 1 U\nAC*G\n\nBS 1 4 r1\n\n\nCO second\r\nACGT\n";
    std::vector<ContigIndexEntry> index = WithAce(text).Index();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].name, "first");
    EXPECT_EQ(index[0].line, 5);
    EXPECT_EQ(index[1].name, "second");     // the carriage return is white space
    EXPECT_EQ(index[1].line, 11);
    // Seeking to an offset and reading one line gives the CO line back.
    EXPECT_EQ(AceTesting::LineAt(AcePath(), index[0].offset), "CO first 4 0 1 U");
    EXPECT_EQ(AceTesting::LineAt(AcePath(), index[1].offset), "CO second\r");
}

TEST_F(AceIndexTest, EntriesCountTheAfLinesUpToTheNextContig)
{
    // Every line whose first word is AF, before the first CO line none.
    const auto rd = [](const std::string& name) { return "RD " + name + " 2 0 0\nAC\n\nQA 1 2 1 2\n"; };
    const std::string text = "AS 3 6\nAF early U 1\n" + rd("early") +
                             "CO a\nAC\n\nAF r1 U 1\n  AF r2 C 1\nAFX r3 U 1\n\n" + rd("r1") + rd("r2") +
                             "CO b\nAC\n\nCO c\nAC\n\nAF r4 U 1\nAF r5 U 1\nAF r6 U 1\n" + rd("r6") + rd("r4") +
                             rd("r5");
    std::vector<ContigIndexEntry> index = WithAce(text).Index();
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].placements, 2);
    EXPECT_EQ(index[1].placements, 0);
    EXPECT_EQ(index[2].placements, 3);
}

TEST_F(AceIndexTest, EveryCoLineCountsWhereverItStands)
{
    // A CO line inside a tag comment is taken as a contig too.
    const std::string text = "AS 1 1\nCO c1\nA\n\nCT{\nc1 comment editor 1 1 020202:121212\nCOMMENT{\nCO c2 in a comment\nC}\n}\n";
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

// A file cut short or damaged on the way is refused whole, before any contig
// is read: the counts of its CO and RD lines and the QA line of every read.
TEST_F(AceIndexTest, CutOrDamagedFilesAreRefused)
{
    const std::string path = AcePath();
    const std::string head = "AS 1 2\n\nCO c 8 2 1 U\nACGTACGT\n\nAF r U 1\nAF s U 5\nBS 1 8 r\n\n";
    const std::string r = "RD r 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n\n";
    const std::string s = "RD s 4 0 0\nAC\nGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: s PHD_FILE: s.phd.1\n";
    const std::string next = "\nCO d 2 0 0 U\nAC\n\n";
    struct Case {
        std::string text;
        std::string error;          // "" for a file that is accepted
    };
    const Case cases[] = {
        {head + r + s, ""},
        {head + r + s + next, ""},
        // Cut after the first of its two reads: the contig ends at the end of the file.
        {head + r, ParseError(path, 15, "contig `c' ends after 1 of the 2 reads that its CO line (line 3) declares").what()},
        // ... or at the next contig's CO line.
        {head + r + next, ParseError(path, 17, "contig `c' ends after 1 of the 2 reads that its CO line (line 3) declares").what()},
        {"AS 1 0\n\nCO c 4 0 2 U\nACGT\n\nBS 1 4 r\n",
         ParseError(path, 6, "contig `c' ends after 1 of the 2 base segments that its CO line (line 3) declares").what()},
        {"AS 1 0\n\nCO c 4 1 1 U\nACGT\n",
         ParseError(path, 4, "contig `c' ends after 0 and 0 of the 1 read and 1 base segment that its CO line (line 3) declares").what()},
        // A cut inside the bases, a block longer than declared, a deleted QA line.
        {head + r + "RD s 4 0 0\nAC\n",
         ParseError(path, 17, "read `s' (RD line 16) has no QA line").what()},
        {head + r + "RD s 3 0 0\nAC*T\n\nQA 1 4 1 4\n",
         ParseError(path, 16, "the RD block of `s' holds 4 bases where its RD line declares 3").what()},
        {head + "RD r 4 0 0\nACGT\n\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n\n" + s,
         ParseError(path, 13, "read `r' (RD line 10) has no QA line").what()},
        {head + "RD\n", ParseError(path, 10, "invalid `RD' line").what()},
        // Counts a line does not give are not checked; blank lines among the
        // bases add nothing; the QA line may follow them at once.
        {"AS 1 1\nCO c\nACGT\n\nAF r U 1\nRD r\nAC\n\nGT\nQA 1 4 1 4\n", ""},
        {"AS 1 1\nCO c 4 x\nACGT\n\nAF r U 1\nRD r 4 0 0\nACGT\nQA 1 4 1 4\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexError(c.text), c.error) << c.text;
}

std::string Replaced(std::string text, const std::string& part, const std::string& by)
{
    text.replace(text.find(part), part.size(), by);
    return text;
}

// Every read of a contig has its AF line and every AF line its read, of
// whatever name, order or selection; the consensus, read up to its first
// blank line, holds the bases its CO line declares.
TEST_F(AceIndexTest, ReadsMatchTheirAfLinesAndTheConsensusItsCount)
{
    const std::string path = AcePath();
    const std::string r = "RD r 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n\n";
    const std::string s = "RD s 4 0 0\nAC\nGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: s PHD_FILE: s.phd.1\n";
    const std::string tags = "RT{\nr comment editor 1 2 020202:121212\n}\n\nWA{\nnote editor 020202:121212\nfree text\n}\n\n"
                             "CT{\nc comment editor 1 2 020202:121212\n}\n\n";
    // The AF lines in another order than the RD blocks, a consensus in lines
    // of two widths, base segments and tag blocks between the records.
    const std::string good = "AS 1 2\n\nCO c 8 2 1 U\nACG\nTACGT\n\nBQ\n 20 20 20 20 20 20 20 20\n\n"
                             "AF s U 5\nAF r U 1\nBS 1 8 r\n\n" + r + tags + s;
    std::string crlf;
    for (char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string twice = "AS 1 2\n\nCO c 4 2 0 U\nACGT\n\nAF d U 1\nAF d U 3\n\n"
                              "RD d 2 0 0\nAC\n\nQA 1 2 1 2\n";
    std::string noBlankLines = good;
    for (std::size_t at; (at = noBlankLines.find("\n\n")) != std::string::npos;)
        noBlankLines.erase(at, 1);
    struct Case {
        const char* what;
        std::string text;
        std::string error;          // "" for a file that is accepted
    };
    const Case cases[] = {
        {"as written", good, ""},
        {"with CRLF line ends", crlf, ""},
        {"two reads of one name", twice + "RD d 2 0 0\nGT\n\nQA 1 2 1 2\n", ""},
        {"an AF line deleted", "AS 1 2\n\nCO c 8 2 0 U\nACGTACGT\n\nAF r U 1\n\n" + r + s,
         ParseError(path, 14, "the RD block of `s' has no AF line in contig `c'").what()},
        {"a read placed in one contig, its RD block in the next",
         "AS 2 2\n\nCO c\nACGTACGT\n\nAF r U 1\nAF s U 5\n\n" + r + "CO d\nAC\n\n" + s,
         ParseError(path, 7, "the AF line of `s' has no RD block in contig `c'").what()},
        {"two AF lines of one RD block", Replaced(twice, "CO c 4 2", "CO c 4 1"),
         ParseError(path, 7, "read `d' has 2 AF lines and 1 RD block in contig `c'").what()},
        {"an AF line before the first contig", "AS 1 0\nAF early U 1\nCO c 2 0 0 U\nAC\n\n",
         ParseError(path, 2, "the AF line of `early' has no RD block before the first contig").what()},
        {"a consensus base deleted", "AS 1 0\n\nCO c 8 0 0 U\nACGTACG\n\n",
         ParseError(path, 3, "the consensus of contig `c' holds 7 bases where its CO line declares 8").what()},
        {"no blank line before BQ", "AS 1 0\n\nCO c 4 0 0 U\nACGT\nBQ\n 20 20 20 20\n\n",
         ParseError(path, 3, "the consensus of contig `c' holds 14 bases where its CO line declares 4").what()},
        {"no blank lines", noBlankLines,
         ParseError(path, 2, "the consensus of contig `c' holds 238 bases where its CO line declares 8").what()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexError(c.text), c.error) << c.what;

    // The reads that -group leaves out and the reference read count too.
    project.selector.reset(new Tervalion::ReMatcher("^none$"));
    project.options.refMode = 1;
    EXPECT_EQ(IndexError("AS 1 1\n\nCO c 4 1 0 U\nACGT\n\nAF x.REF U 1\nAF r U 1\n\n" + r),
              ParseError(path, 6, "the AF line of `x.REF' has no RD block in contig `c'").what());
}

TEST_F(AceIndexTest, TheReadsAndTheirPhdFilesAreListed)
{
    WithAce("AS 2 3\n\nCO c 4 2 0 U\nACGT\n\nAF r U 1\nAF s U 1\n\nRD r 4 0 0\nACGT\n\nQA 1 4 1 4\n\nDS PHD_FILE: shared.phd.1\n\n"
            "RD s 4 0 0\nACGT\n\nQA 1 4 1 4\nDS TEMPLATE: s PHD_FILE: s.phd.1\n"
            "\nCO d 4 1 0 U\nACGT\n\nAF t U 1\nRD t 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: t PHD_FILE: shared.phd.1\n")
        .Index();
    const Tervalion::AssemblyReads& reads = project.run.assemblyReads;
    ASSERT_TRUE(reads.Listed());
    for (const char* name : {"r", "s", "t"})
        EXPECT_TRUE(reads.Holds(name)) << name;
    EXPECT_FALSE(reads.Holds("shared.phd.1"));
    EXPECT_EQ(reads.OtherReader("s.phd.1", "s"), nullptr);
    ASSERT_NE(reads.OtherReader("shared.phd.1", "r"), nullptr);
    EXPECT_EQ(*reads.OtherReader("shared.phd.1", "r"), "t");
    EXPECT_EQ(*reads.OtherReader("shared.phd.1", "t"), "r");

    // A later index forgets the reads of the file before.
    WithAce("AS 0 0\n").Index();
    EXPECT_TRUE(project.run.assemblyReads.Listed());
    EXPECT_FALSE(project.run.assemblyReads.Holds("r"));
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
