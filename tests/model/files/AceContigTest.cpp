// The contig pass of the ACE reader: consensus, selected reads and their
// places, the reference read, CT tags, and the errors of each record.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AceTesting.h"
#include "ParseError.h"
#include "ReMatcher.h"

namespace {

using AceTesting::ProjectRun;
using AceTesting::ReadNamed;
using Tervalion::Contig;
using Tervalion::ContigIndexEntry;
using Tervalion::ManualSite;
using Tervalion::ParseError;
using Tervalion::Sequence;

// Two reads over a consensus of 6 columns, then a second contig and the tags.
const char* const twoContigs =
    "AS 2 3\n"
    "\n"
    "CO c1 6 2 0 U\n"
    "ACGT\n"
    "a*\n"
    "\n"
    "BQ\n"
    " 30 30 30 30 30\n"
    "\n"
    "AF r1 U 1\n"
    "AF r2 c -1\n"
    "\n"
    "RD r1 4 0 0\n"
    "ACGT\n"
    "\n"
    "QA 1 4 1 4\n"
    "DS CHROMAT_FILE: r1 PHD_FILE: r1.phd.1 TIME: x\n"
    "\n"
    "RD r2 5 0 0\n"
    "TTACG\n"
    "\n"
    "QA 1 5 1 5\n"
    "\n"
    "CO c2 2 2 0 U\n"
    "GG\n"
    "\n"
    "AF r1 U 1\n"
    "AF late U 1\n"
    "RD r1 2 0 0\n"
    "GG\n"
    "\n"
    "QA 1 2 1 2\n"
    "\n"
    "CT{\n"
    "c1 verified editor 2 3 020202:121212\n"
    "}\n"
    "\n"
    "CT{\n"
    "c2 verified editor 1 1 020202:121212\n"
    "}\n"
    "\n"
    "RD late 2 0 0\n"
    "GG\n"
    "\n"
    "QA 1 2 1 2\n";

// The RD block of a read r of one base.
const char* const readR = "\nRD r 1 0 0\nA\n\nQA 1 1 1 1\n";

class AceContigTest : public ::testing::Test {
protected:
    void WriteAce(const std::string& text)
    {
        TestSupport::MakeDir(dir / "edit_dir");
        TestSupport::WriteFile(AcePath(), text);
    }

    std::string AcePath() const { return dir / "edit_dir/project.ace"; }

    // The first contig of the text; err receives what the pass wrote.
    std::unique_ptr<Contig> First(const std::string& text, std::string* err = nullptr)
    {
        WriteAce(text);
        std::vector<ContigIndexEntry> index = project.Index();
        if (index.empty()) {
            ADD_FAILURE() << "no contig";
            return nullptr;
        }
        ConfigTesting::CaptureErr capture;
        std::unique_ptr<Contig> contig = project.Reader().ReadContig(index[0]);
        if (err != nullptr)
            *err = capture.Text();
        return contig;
    }

    // The ParseError text of the first contig's pass, "" when there is none.
    std::string FirstError(const std::string& text)
    {
        try {
            First(text);
        } catch (const ParseError& error) {
            return error.what();
        }
        return "";
    }

    std::string Error(int line, const char* message) const { return ParseError(AcePath(), line, message).what(); }

    TestSupport::TempDir dir;
    ProjectRun project{dir.Path()};
};

TEST_F(AceContigTest, ConsensusAndReadsOfTheContig)
{
    std::string err;
    std::unique_ptr<Contig> contig = First(twoContigs, &err);
    ASSERT_TRUE(contig);
    EXPECT_EQ(err, "Reading contig `c1'\n");
    EXPECT_EQ(contig->consensus.name, "c1");
    EXPECT_EQ(contig->paddedLength, 6);
    EXPECT_STREQ(contig->consensus.GetBases(), "ACGTA");     // "ACGT" and "a*" joined, upper-cased
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(contig->maxNameLength, 2);
    ASSERT_EQ(contig->size(), 2u);

    Sequence* r1 = ReadNamed(*contig, "r1");
    Sequence* r2 = ReadNamed(*contig, "r2");
    ASSERT_TRUE(r1 && r2);
    EXPECT_FALSE(r1->complemented);
    EXPECT_EQ(r1->alignedStart, 0);
    EXPECT_EQ(r1->nameIndex, 0);
    EXPECT_EQ(r1->run, &project.run);
    EXPECT_TRUE(r2->complemented);          // lower-case c
    EXPECT_EQ(r2->alignedStart, -2);
    EXPECT_EQ(r2->nameIndex, 1);
    EXPECT_EQ(contig->FindSequence(Tervalion::String("r2")), r2);
    // Reads of the next contig (after its CO line) do not count.
    EXPECT_EQ(contig->FindSequence(Tervalion::String("late")), nullptr);

    // Each read's place is the first byte after its RD line, in this contig.
    EXPECT_EQ(AceTesting::LineAt(AcePath(), r1->acePosition), "ACGT");
    EXPECT_EQ(AceTesting::LineAt(AcePath(), r2->acePosition), "TTACG");

    // CT blocks count wherever they stand after the contig: only c1's.
    ASSERT_EQ(contig->verifiedSites.size(), 0u);     // no verified tag types in the rc file yet
}

TEST_F(AceContigTest, PlacementLines)
{
    struct Case {
        const char* af;
        bool complemented;
        int alignedStart;
    };
    const Case cases[] = {
        {"AF r c 1", true, 0}, {"AF r C -5", true, -6}, {"AF r u 3", false, 2}, {"AF r U 0\r", false, -1},
        {"AF\tr   U  7 extra", false, 6},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Contig> contig = First(std::string("AS 1 1\nCO c1\nA\n\n") + c.af + "\n" + readR);
        ASSERT_TRUE(contig);
        ASSERT_EQ(contig->size(), 1u) << c.af;
        EXPECT_EQ(contig->front()->complemented, c.complemented) << c.af;
        EXPECT_EQ(contig->front()->alignedStart, c.alignedStart) << c.af;
        EXPECT_EQ(AceTesting::LineAt(AcePath(), contig->front()->acePosition), "A") << c.af;
    }
}

TEST_F(AceContigTest, MalformedRecordsName)
{
    struct Case {
        std::string text;
        int line;
        const char* message;
    };
    const std::string head = "AS 1 1\nCO c1\nA\n\n";
    const Case cases[] = {
        {head + "AF r X 1\n" + readR, 5, "invalid `AF' line"},
        {head + "\nAF r U\n" + readR, 6, "invalid `AF' line"},
        {head + "AF r\n" + readR, 5, "invalid `AF' line"},
        {head + "AF r U x\n" + readR, 5, "invalid `AF' line"},
        {head + "AF r UC 1\n" + readR, 5, "invalid `AF' line"},
        {head + "RD\n", 5, "invalid `RD' line"},
        {head + "CT{", 5, "unexpected EOF after `CT{'"},
        {head + "CT{\nc1 t p 1\n}\n", 6, "invalid CT block"},
        {head + "CT{\nc1 t p x 2 d\n}\n", 6, "invalid CT block"},
        {head + "CT{\nc1 t p 1 y d\n}\n", 6, "invalid CT block"},
        {head + "CT{\nc1 t p 1 2 d\n", 6, "unexpected EOF in CT block."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstError(c.text), Error(c.line, c.message)) << c.text;
}

TEST_F(AceContigTest, ConsensusRunsToTheFirstBlankLine)
{
    // Without a blank line the next record's words join the consensus.
    std::unique_ptr<Contig> contig = First("AS 1 1\nCO c1\nAC\ngt\nAF r U 1\n\nAF s U 1\nRD s 1 0 0\nA\n\nQA 1 1 1 1\n");
    ASSERT_TRUE(contig);
    EXPECT_STREQ(contig->consensus.GetBases(), "ACGTANNNN");    // "ACgtAFrU1"
    EXPECT_EQ(contig->paddedLength, 9);
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"s"}));
}

TEST_F(AceContigTest, TheContigLineAtTheOffset)
{
    const std::string text = "AS 1 1\n\nCO c1\nA\n\nAF r U 1\nCO\n";
    WriteAce(text);
    project.OpenAsIndexed();
    Tervalion::AceFileReader reader = project.Reader();
    const auto errorAt = [&](long long offset, int line) -> std::string {
        ContigIndexEntry entry;
        entry.name = "c1";
        entry.offset = offset;
        entry.line = line;
        ConfigTesting::CaptureErr err;
        try {
            reader.ReadContig(entry);
        } catch (const ParseError& error) {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(errorAt(0, 1), Error(1, "expecting `CO' line"));
    EXPECT_EQ(errorAt(6, 1), "");                               // a blank line before the CO line is passed over
    EXPECT_EQ(errorAt(static_cast<long long>(text.rfind("CO\n")), 7), Error(7, "invalid `CO' line"));    // the bare CO line, with file and line
    EXPECT_EQ(errorAt(100, 9), Error(8, "unexpected EOF"));     // past the end: nothing read

    ContigIndexEntry entry;
    entry.offset = -1;
    ConfigTesting::CaptureErr err;
    EXPECT_THROW(reader.ReadContig(entry), int);
    EXPECT_EQ(err.Text(), "Reading contig `'\nERROR: cannot seek in ACE file " + AcePath());

    // No index pass has opened the file (none is there).
    ProjectRun missing(dir / "none");
    missing.OpenAsIndexed();
    ConfigTesting::CaptureErr missingErr;
    EXPECT_THROW(missing.Reader().ReadContig(entry), int);
    EXPECT_EQ(missingErr.Text(), "ERROR: can not open the ACE file " + missing.run.aceFile);
}

TEST_F(AceContigTest, ReferenceReads)
{
    const std::string text =
        "AS 1 3\nCO c1\nACGT\n\nAF x.REF C 2\nAF y.REF U 1\nAF r1 U 1\n\n"
        "RD x.REF 4 0 0\nCG\n\n*T\nQA 1 4 1 4\nRD y.REF 1 0 0\nA\n\nQA 1 1 1 1\nRD r1 1 0 0\nA\n\nQA 1 1 1 1\n";

    // Reference mode off: the read is skipped as a read but its bases still fill the reference.
    std::string err;
    std::unique_ptr<Contig> contig = First(text, &err);
    ASSERT_TRUE(contig);
    EXPECT_EQ(err, "Reading contig `c1'\nWarning: skipping reference sequence x.REF\n");
    EXPECT_EQ(contig->reference.name, "x.REF");
    EXPECT_EQ(contig->reference.offset, 1);
    EXPECT_TRUE(contig->reference.complemented);
    EXPECT_STREQ(contig->reference.GetBases(), "CGT");     // the blank line adds nothing, QA ends it
    EXPECT_EQ(contig->reference.paddedLength, 4);
    // The second read naming the identifier is an ordinary read.
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"y.REF", "r1"}));

    // A selector that rejects every name never removes the reference.
    project.selector.reset(new Tervalion::ReMatcher("^r"));
    project.options.refMode = 1;
    contig = First(text, &err);
    EXPECT_EQ(err, "Reading contig `c1'\nUsing sequence x.REF as reference sequence.\n");
    EXPECT_EQ(contig->reference.name, "x.REF");
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"r1"}));

    project.options.indelOn = true;
    EXPECT_THROW(First(text, &err), int);
    project.options.indelOn = false;

    project.options.refId = ".NONE";
    contig = First(text, &err);
    EXPECT_EQ(err, "Reading contig `c1'\nWarning: ref sequence requested, but no sequence containing `.NONE' found\n");
    EXPECT_TRUE(contig->reference.name.empty());
    EXPECT_EQ(contig->reference.length, 0);
}

TEST_F(AceContigTest, AComplementedReferenceWithIndelDetectionEndsTheRun)
{
    WriteAce("AS 1 1\nCO c1\nA\n\nAF x.REF C 1\nRD x.REF 1 0 0\nA\n\nQA 1 1 1 1\n");
    project.options.refMode = 2;
    project.options.indelOn = true;
    std::vector<ContigIndexEntry> index = project.Index();
    ConfigTesting::CaptureErr err;
    try {
        project.Reader().ReadContig(index[0]);
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    EXPECT_EQ(err.Text(), "Reading contig `c1'\n"
                          "Complemented reference sequences are not currently supported with indel detection.\n");
}

TEST_F(AceContigTest, RejectedReadsLeaveNoTrace)
{
    project.selector.reset(new Tervalion::ReMatcher("2$"));
    std::unique_ptr<Contig> contig = First(twoContigs);
    ASSERT_TRUE(contig);
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"r2"}));
    ASSERT_EQ(contig->size(), 1u);
    EXPECT_EQ(contig->front()->nameIndex, 0);
    EXPECT_EQ(contig->FindSequence(Tervalion::String("r1")), nullptr);

    project.selector.reset(new Tervalion::ReMatcher("^none$"));
    contig = First(twoContigs);
    EXPECT_TRUE(contig->empty());
    EXPECT_TRUE(contig->readNames.empty());
}

TEST_F(AceContigTest, TheFirstBlockOfANameBelongsToTheFirstReadOfIt)
{
    std::unique_ptr<Contig> contig =
        First("AS 1 2\nCO c1\nACGT\n\nAF d U 1\nAF d U 3\n\nRD d 2 0 0\nAC\n\nQA 1 2 1 2\n\nRD d 2 0 0\nGT\n\nQA 1 2 1 2\n");
    ASSERT_TRUE(contig);
    ASSERT_EQ(contig->size(), 2u);
    Sequence* first = contig->front();
    Sequence* second = contig->back();
    EXPECT_EQ(contig->FindSequence(Tervalion::String("d")), first);
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"d", "d"}));
    EXPECT_EQ(AceTesting::LineAt(AcePath(), first->acePosition), "AC");
    EXPECT_EQ(second->acePosition, 0);      // no place of its own
}

TEST_F(AceContigTest, ConsensusTagsOfTheRcTypes)
{
    project.run.verifiedTags = {"verified", "both"};
    project.run.columnTags = {"column", "both"};
    project.run.columnIndelTags = {"indel"};
    const std::string text =
        "AS 2 0\nCO c1\nACGTACGT\n\nCO c2\nAC\n\n"
        "CT{\nc1 verified editor 2 3 020202:121212\nCOMMENT{\na\n  b \nC}\n}\n"
        "CT{\nc1 verified other 2 2 020202:121212\n}\n"
        "CT{\nc1 column editor 5 6 020202:121212\nCOMMENT{\nfirst\nC}\n}\n"
        "CT{\nc1 column editor 5 8 020202:121212\nCOMMENT{\nsecond\nC}\n}\n"
        "CT{\nc1 indel editor -1 +4 020202:121212\nnot a comment line\n}\n"
        "CT{\nc1 both editor 7 7 020202:121212\n}\n"
        "CT{\nc1 unlisted editor 1 1 020202:121212\n}\n"
        "CT{\nc2 verified editor 1 1 020202:121212\n}\n"
        "CT{\nc1x verified editor 1 1 020202:121212\n}\n";
    std::unique_ptr<Contig> contig = First(text);
    ASSERT_TRUE(contig);

    // Verified tags: all of them, several at one start, in the order read.
    ASSERT_EQ(contig->verifiedSites.size(), 3u);
    auto verified = contig->verifiedSites.begin();
    EXPECT_EQ(verified->first, 1);
    EXPECT_EQ(verified->second.position, 1);
    EXPECT_EQ(verified->second.tagPosition, 2);
    EXPECT_STREQ(verified->second.comment.data, "a\n  b \n");
    EXPECT_STREQ(verified->second.tagType.data, "verified");
    ++verified;
    EXPECT_EQ(verified->first, 1);
    EXPECT_EQ(verified->second.tagPosition, 1);
    EXPECT_EQ(verified->second.comment.length, 0);
    ++verified;
    EXPECT_EQ(verified->first, 6);
    EXPECT_STREQ(verified->second.tagType.data, "both");

    // Column tags: one per start, the one read last.
    ASSERT_EQ(contig->columnSites.size(), 2u);
    EXPECT_EQ(contig->columnSites.count(4), 1u);
    EXPECT_STREQ(contig->columnSites.find(4)->second.comment.data, "second\n");
    EXPECT_EQ(contig->columnSites.find(4)->second.tagPosition, 7);
    EXPECT_EQ(contig->columnSites.count(6), 1u);

    ASSERT_EQ(contig->columnIndelSites.size(), 1u);
    const ManualSite& indel = contig->columnIndelSites.begin()->second;
    EXPECT_EQ(indel.position, -2);
    EXPECT_EQ(indel.tagPosition, 3);
    EXPECT_EQ(indel.comment.length, 0);     // the line after the header is consumed, not a comment
}

// The verified and column tags of a contig, with their starts and comments.
std::string TagsOf(const Contig& contig)
{
    std::string out = contig.consensus.name + ":";
    for (const auto& entry : contig.verifiedSites)
        out += " v" + std::to_string(entry.first) + "/" + entry.second.comment.data;
    for (const auto& entry : contig.columnSites)
        out += " c" + std::to_string(entry.first) + "/" + entry.second.comment.data;
    return out;
}

TEST_F(AceContigTest, PassesTakeTheirTagBlocksFromTheIndexList)
{
    // A block whose comment holds CO lines and a block: the index takes the
    // CO lines for contigs (c3 and c5), which begin inside that block; the
    // pass of c3 meets c5's CO line there, where the listed blocks do not
    // apply, goes on line by line and takes the inner block as one of its own.
    project.run.verifiedTags = {"verified"};
    project.run.columnTags = {"column"};
    const std::string text =
        "AS 6 0\nCO c1\nACGT\n\nCT{\nc1 verified editor 1 1 x\n}\n"
        "CO c2\nACGTACGT\n\n"
        "CT{\nc2 verified editor 2 2 x\nCOMMENT{\nCO c3\nA\n\nCO c5\nCT{\nc3 verified editor 5 5 x\n}\nC}\n}\n"
        "CO c4\nAC\n\n"
        "CT{\nc1 verified editor 3 3 x\n}\n"
        "CT{\nc4 column editor 1 2 x\nCOMMENT{\ninside\nC}\n}\n"
        "  CT{\nc2 verified other 4 4 x\n}\n"
        "CT{\nc3 verified editor 1 1 x\n}\n"
        "CT{\nc5 column editor 1 1 x\n}\n"
        "CT{\nc1 column editor 2 2 x\n}\n";
    WriteAce(text);
    ConfigTesting::CaptureErr err;
    Tervalion::AceFileReader indexed = project.Reader();
    const std::vector<ContigIndexEntry> index = indexed.ReadContigIndex();
    ASSERT_EQ(index.size(), 5u);
    ASSERT_TRUE(indexed.tagBlocks.complete);
    EXPECT_EQ(indexed.tagBlocks.blocks.size(), 8u);
    EXPECT_EQ(indexed.tagBlocks.ofContig.at("c1").size(), 3u);

    // Each contig through the indexed reader, in any order, against a
    // reader that lists nothing and reads every line.
    const char* const expected[] = {
        "c1: v0/ v2/ c1/",
        "c2: v1/CO c3\nA\n\nCO c5\nCT{\nc3 verified editor 5 5 x\n}\n v3/",
        "c3: v0/ v4/",
        "c5: c0/",
        "c4: c0/inside\n",
    };
    for (std::size_t i : {4u, 0u, 2u, 1u, 3u}) {
        const std::unique_ptr<Contig> alone = project.Reader().ReadContig(index[i]);
        const std::unique_ptr<Contig> listed = indexed.ReadContig(index[i]);
        EXPECT_EQ(TagsOf(*listed), TagsOf(*alone));
        EXPECT_EQ(TagsOf(*listed), expected[i]);
    }

    // The listed passes read no block of another contig: one rewritten in
    // place after the index pass to name c1 is not seen by c1's pass.
    std::string changed = text;
    const std::size_t c4Block = changed.find("c4 column editor 1 2");
    changed.replace(c4Block, 2, "c1");
    TestSupport::WriteFile(AcePath(), changed);
    EXPECT_EQ(TagsOf(*indexed.ReadContig(index[0])), "c1: v0/ v2/ c1/");
    EXPECT_EQ(TagsOf(*project.Reader().ReadContig(index[0])), "c1: v0/ v2/ c0/inside\n c1/");
}

TEST_F(AceContigTest, AFaultyTagBlockIsMetLineByLine)
{
    // Where a block would end the run, nothing is listed, and each pass that
    // reaches the block fails there with its message and line.
    project.run.verifiedTags = {"verified"};
    const std::string head = "AS 2 0\nCO c1\nACGT\n\nCO c2\nAC\n\nCT{\nc1 verified editor 1 1 x\n}\n";
    const struct {
        std::string tail;
        const char* message;
        int line;
    } cases[] = {
        {"CT{\nc2 verified editor 1\n}\n", "invalid CT block", 12},
        {"CT{\n", "unexpected EOF after `CT{'", 11},
        {"CT{\nc2 verified editor 1 1 x\n", "unexpected EOF in CT block.", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WriteAce(head + c.tail);
        ConfigTesting::CaptureErr err;
        Tervalion::AceFileReader indexed = project.Reader();
        const std::vector<ContigIndexEntry> index = indexed.ReadContigIndex();
        ASSERT_EQ(index.size(), 2u);
        EXPECT_FALSE(indexed.tagBlocks.complete);
        EXPECT_TRUE(indexed.tagBlocks.blocks.empty());
        for (const ContigIndexEntry& entry : index) {
            try {
                indexed.ReadContig(entry);
                ADD_FAILURE() << "no error";
            } catch (const ParseError& error) {
                EXPECT_EQ(error.what(), Error(c.line, c.message));
            }
        }
    }
    // A comment may run to the end of the file.
    WriteAce(head + "CT{\nc1 verified editor 2 2 x\nCOMMENT{\nopen");
    ConfigTesting::CaptureErr err;
    Tervalion::AceFileReader indexed = project.Reader();
    const std::vector<ContigIndexEntry> index = indexed.ReadContigIndex();
    EXPECT_TRUE(indexed.tagBlocks.complete);
    EXPECT_EQ(TagsOf(*indexed.ReadContig(index[0])), "c1: v0/ v1/open\n");
}

TEST_F(AceContigTest, MessagesByVerbosity)
{
    project.run.verifiedTags = {"verified"};
    project.options.verbosity = 3;
    std::string err;
    std::unique_ptr<Contig> contig = First(twoContigs, &err);
    EXPECT_EQ(err, "Reading contig `c1'\nAdding sequence r1 to contig c1\nAdding sequence r2 to contig c1\n"
                   "\ncontig c1\n  verified tags: 1\n  manual tags:   0\n  manualindel tags: 0");
    project.options.verbosity = 2;
    contig = First(twoContigs, &err);
    EXPECT_EQ(err, "Reading contig `c1'\n\ncontig c1\n  verified tags: 1\n  manual tags:   0\n  manualindel tags: 0");
}

TEST_F(AceContigTest, ContigsBeyondTwoGibibytes)
{
    // A file with a hole: the contig's CO line stands 3 GiB in.
    const long long far = 3LL << 30;
    TestSupport::MakeDir(dir / "edit_dir");
    {
        std::ofstream out(AcePath(), std::ios::binary);
        out << "AS 1 1\n";
        out.seekp(far);
        out << "CO far\nAC\n\nAF r1 U 1\n\nRD r1 2 0 0\nAC\n\nQA 1 2 1 2\n";
        if (!out.good())
            GTEST_SKIP() << "no room for a sparse file of 3 GiB";
    }
    ContigIndexEntry entry;
    entry.name = "far";
    entry.offset = far;
    entry.line = 2;
    project.OpenAsIndexed();
    ConfigTesting::CaptureErr err;
    std::unique_ptr<Contig> contig = project.Reader().ReadContig(entry);
    ASSERT_EQ(contig->size(), 1u);
    EXPECT_EQ(contig->front()->acePosition, far + 34);
}

}  // namespace
