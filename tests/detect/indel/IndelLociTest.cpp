// The locus analysis: positions from the read calls (complemented reads
// moved across their indel), the locus model and its limit, the best read,
// the records a called locus leaves, and the -idat tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "IndelContigFixture.h"
#include "IndelDebugTables.h"
#include "IndelDetector.h"
#include "ResultRecords.h"

using namespace Tervalion;
using IndelTesting::AddRead;
using IndelTesting::Capture;
using IndelTesting::LeftAligned;
using IndelTesting::MakeCall;
using IndelTesting::MakeContig;
using IndelTesting::MakeRead;
using IndelTesting::RandomBases;

namespace {

// A 400-base contig with reads over its whole length, named as given
// (those of ComplementedReads complemented), and a detector.
class IndelLociTest : public testing::Test {
protected:
    IndelLociTest() : bases(RandomBases(11, 400)), contig(MakeContig(bases)), detector(false, {}) {}

    void Reads(std::initializer_list<const char*> names, bool complemented = false)
    {
        for (const char* name : names)
            AddRead(*contig, MakeRead(bases, 0, complemented), name);
    }
    void ComplementedReads(std::initializer_list<const char*> names) { Reads(names, true); }
    void Give(const char* name, const ReadIndelCall& call) { detector.readCalls.emplace(String(name), call); }
    // Runs the analysis; returns standard error.
    std::string Analyze()
    {
        Capture err(std::cerr);
        detector.AnalyzeLoci(*contig);
        return err.Text();
    }

    std::string bases;
    std::unique_ptr<Contig> contig;
    IndelDetector detector;
};

}  // namespace

TEST(IndelLocusModelTest, TheLocusScoreFromTheBestReadAndTheCoveringFraction)
{
    struct Case {
        double seqllr, fracNR, llr;
        int score;
    } cases[] = {
        {5.0, 0.5, 0.719692725 + 1.2039728043259361, 87},
        {0.0, 0.0, 0.060773 + 1.2039728043259361, 77},
        {1.0, 1.0, -0.3734892 + 1.2039728043259361, 69},
    };
    for (const Case& c : cases) {
        const double llr = IndelLocusLlr(c.seqllr, c.fracNR);
        EXPECT_NEAR(llr, c.llr, 1e-12) << c.seqllr;
        EXPECT_EQ(IndelSite::ScoreOfLlr(llr), c.score) << c.seqllr;
    }
    EXPECT_DOUBLE_EQ(IndelLocusLlr(5.0, 0.5), 1.9236655293259362);
}

TEST_F(IndelLociTest, EveryCallIsMovedFromItsBreakpointToItsSite)
{
    // The breakpoint is where a read's trace begins to mix, in read
    // direction; the site is a deletion's first deleted base and the base
    // before which an insertion sits. Calls without an indel position stay
    // (or become 1 for a complemented read).
    struct Case {
        const char* name;
        bool complemented;
        int indelPosn, indelLen, site;
    } cases[] = {
        {"a", false, 120, 3, 120},      // deletion of 120 .. 122
        {"b", true, 122, 3, 120},
        {"c", false, 123, -3, 120},     // insertion before 120
        {"d", true, 116, -3, 120},
        {"e", true, 2, 4, 1},
        {"f", true, -1, 0, 1},
        {"g", true, 0, -3, 1},          // rejected
        {"h", false, 0, -3, 0},
        {"i", false, -1, 0, -1},
    };
    for (const Case& c : cases) {
        Reads({c.name}, c.complemented);
        Give(c.name, MakeCall(-7.0, c.indelPosn, c.indelLen));
    }
    EXPECT_EQ(Analyze(), "");       // no call above -1.0: no loci
    for (const Case& c : cases)
        EXPECT_EQ(detector.readCalls.find(String(c.name))->second.indelPosn, c.site) << c.name;
    EXPECT_TRUE(contig->indelSites.empty());
}

TEST_F(IndelLociTest, ACalledLocusStoresItsSiteItsBestReadAndItsGenotypes)
{
    // Four covering reads, two at the locus: fracNR 2 / 4.0001. Of the
    // equal best llr 2.0 the read whose name sorts first is the best; the
    // one at exactly -1.0 adds no position but counts, with its dbmsatPosn.
    Reads({"a", "b", "c", "d"});
    contig->indelScoreLimit = 0.0f;
    Give("a", MakeCall(-1.0, 203, 3, -1, 77));
    Give("c", MakeCall(2.0, 201, 3, 150, 140));
    Give("b", MakeCall(2.0, 200, 2, 180, -1));
    Give("d", MakeCall(-7.0, 0));
    EXPECT_EQ(Analyze(), "Analyzing 1 indel loci.\n   0% done\n 100% done\n");
    ASSERT_EQ(contig->indelSites.size(), 1u);
    ASSERT_EQ(contig->indelSiteReads.size(), 1u);
    const IndelSite& site = contig->indelSites[0];
    const double llr = IndelLocusLlr(2.0, 2 / 4.0001);
    EXPECT_EQ(site.posn, 200);
    EXPECT_EQ(site.alignedPosn, 199);
    EXPECT_EQ(site.indelLen, 2);
    EXPECT_EQ(site.score, IndelSite::ScoreOfLlr(llr));
    EXPECT_EQ(site.start, 200);
    EXPECT_EQ(site.end, 201);
    EXPECT_EQ(site.msatPosn, 180);
    EXPECT_EQ(site.dbmsatPosn, 140);     // "a" lies outside 200 .. 201
    EXPECT_EQ(site.flag, 0);
    EXPECT_DOUBLE_EQ(site.llr, llr);
    const IndelSiteRead& best = contig->indelSiteReads[0];
    EXPECT_STREQ(best.readName.data, "b");
    EXPECT_EQ(best.siteScore, site.score);
    EXPECT_EQ(best.readScore, 88);
    EXPECT_EQ(best.indelPosn, 200);
    EXPECT_EQ(best.indelLen, 2);
    EXPECT_EQ(best.msatPosn, 180);
    ASSERT_EQ(contig->readIndelGenotypes.count(200), 1u);
    EXPECT_EQ(contig->readIndelGenotypes[200].size(), 4u);
    EXPECT_TRUE(contig->indelRepeats.empty());
}

TEST_F(IndelLociTest, TheRecordAtMinusOneCountsInTheLocus)
{
    Reads({"a", "b", "e", "f"});
    contig->indelScoreLimit = 0.0f;
    Give("a", MakeCall(-1.0, 201, 3, -1, 77));
    Give("b", MakeCall(3.0, 200));
    Give("e", MakeCall(1.0, 202));
    Give("f", MakeCall(-1.0, 205));
    Analyze();
    ASSERT_EQ(contig->indelSites.size(), 1u);
    EXPECT_EQ(contig->indelSites[0].dbmsatPosn, 77);
    EXPECT_EQ(contig->indelSites[0].start, 200);
    EXPECT_EQ(contig->indelSites[0].end, 202);      // 205 made no position
    EXPECT_DOUBLE_EQ(contig->indelSites[0].llr, IndelLocusLlr(3.0, 3 / 4.0001));
}

TEST_F(IndelLociTest, TheScoreLimitIsComparedWithTheWholeScore)
{
    // Ten covering reads, five at the locus with llr 5.0: fracNR 5 / 10.0001.
    Reads({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    for (const char* name : {"a", "b", "c", "d", "e"})
        Give(name, MakeCall(5.0, 250));
    const int score = IndelSite::ScoreOfLlr(IndelLocusLlr(5.0, 5 / 10.0001));
    ASSERT_EQ(score, 87);
    struct Case {
        float limit;
        bool called;
    } cases[] = {{0.0f, true}, {80.0f, true}, {87.0f, true}, {87.5f, false}, {99.5f, false}};
    for (const Case& c : cases) {
        contig->indelSites.clear();
        contig->indelSiteReads.clear();
        contig->readIndelGenotypes.clear();
        contig->indelScoreLimit = c.limit;
        Analyze();
        EXPECT_EQ(contig->indelSites.size(), c.called ? 1u : 0u) << c.limit;
        EXPECT_EQ(contig->readIndelGenotypes.size(), c.called ? 1u : 0u) << c.limit;
    }
}

TEST_F(IndelLociTest, EveryClusterIsALocusInPositionOrder)
{
    Reads({"a", "b", "c"});
    contig->indelScoreLimit = 0.0f;
    Give("a", MakeCall(1.0, 300));
    Give("b", MakeCall(1.0, 100));
    Give("c", MakeCall(1.0, 160));
    EXPECT_EQ(Analyze().substr(0, 24), "Analyzing 3 indel loci.\n");
    ASSERT_EQ(contig->indelSites.size(), 3u);
    EXPECT_EQ(contig->indelSites[0].posn, 100);
    EXPECT_EQ(contig->indelSites[1].posn, 160);
    EXPECT_EQ(contig->indelSites[2].posn, 300);
    EXPECT_STREQ(contig->indelSiteReads[1].readName.data, "c");
}

TEST_F(IndelLociTest, WithIdatBothTablesGoToStandardOutput)
{
    IndelDetector debugging(true, {});
    Reads({"a", "b"});
    contig->indelScoreLimit = 90.0f;
    ReadIndelCall rejected = MakeCall(-7.0, 0, 0);
    rejected.complement = true;
    debugging.readCalls.emplace(String("a"), MakeCall(2.0, 200, 3, 12, 13));
    debugging.readCalls.emplace(String("b"), rejected);
    // The report set-up left standard output left-aligned; the tables are
    // right-aligned all the same, and the report's alignment stays.
    ScopedAlignment report(std::cout, std::ios::left);
    Capture out(std::cout), err(std::cerr);
    debugging.AnalyzeLoci(*contig);
    EXPECT_TRUE(LeftAligned(std::cout));
    std::ostringstream expected;
    WriteReadIndelHeader(expected);
    // dbmsatPosn comes afresh from the repeats: none in this consensus.
    expected << std::string(29, ' ') << "a ";
    WriteReadIndelCall(expected, MakeCall(2.0, 200, 3, 12, -1));
    expected << std::string(29, ' ') << "b ";
    WriteReadIndelCall(expected, rejected);
    IndelLocus locus;
    locus.posn = locus.start = locus.end = 200;
    locus.indelLen = 3;
    locus.msatPosn = 12;
    locus.cardinality = 1;
    locus.seqllr = 2.0;
    locus.fracNR = 1 / 2.0001;
    locus.llr = IndelLocusLlr(2.0, locus.fracNR);
    WriteIndelLoci(expected, {locus});
    EXPECT_EQ(out.Text(), expected.str());
    EXPECT_EQ(debugging.readCalls.find(String("a"))->second.dbmsatPosn, -1);
    // Not called at 90: nothing stored, but listed.
    EXPECT_TRUE(contig->indelSites.empty());
}

TEST_F(IndelLociTest, WithIdatAndNoLociOnlyTheReadTableIsWritten)
{
    IndelDetector debugging(true, {});
    ScopedAlignment report(std::cout, std::ios::left);
    {
        Capture out(std::cout), err(std::cerr);
        debugging.AnalyzeLoci(*contig);
        std::ostringstream header;
        WriteReadIndelHeader(header);
        EXPECT_EQ(out.Text(), header.str());
        EXPECT_EQ(err.Text(), "");
    }
    debugging.readCalls.emplace(String("a"), MakeCall(-1.0, 200));
    Capture out(std::cout), err(std::cerr);
    debugging.AnalyzeLoci(*contig);
    const std::string text = out.Text();
    EXPECT_EQ(text.find("posn indelLen"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(IndelDebugTablesTest, TheTablesLayout)
{
    std::ostringstream header;
    WriteReadIndelHeader(header);
    std::string expected = std::string(23, ' ') + "seqName ";
    for (const char* name : {"start", "end", "msatPosn", "dbmsatPosn", "llr", "pIndel", "pNonIndel", "pIndelIR",
                             "indelPosn", "indelLen", "downstreamLen", "nSites", "htRatio", "htDrop", "nAlnReads",
                             "upstreamQ", "complement", "upHtRatio", "nsallr"})
        expected += std::string(15 - std::string(name).size(), ' ') + name + " ";
    expected += "         msDist\n";
    EXPECT_EQ(header.str(), expected);

    ReadIndelCall call;     // the values of a new record
    call.complement = true;
    call.htRatio = 0.123456789;
    std::ostringstream row;
    row.setf(std::ios::left, std::ios::adjustfield);    // as a report stream: the row is right-aligned still
    WriteReadIndelCall(row, call);
    EXPECT_TRUE(LeftAligned(row));
    auto field = [](const std::string& text) { return std::string(15 - text.size(), ' ') + text; };
    std::string fields[] = {"-1", "-1", "-1", "-1", "-7", "-1e+20", "0", "0", "-1", "0", "-1", "0",
                            "0.123457", "0", "0", "0", "1", "0", "-7", "0"};
    std::string line;
    for (const std::string& f : fields)
        line += (line.empty() ? "" : " ") + field(f);
    EXPECT_EQ(row.str(), line + "\n");

    IndelLocus a;
    a.posn = 200;
    a.indelLen = -2;
    a.start = 198;
    a.end = 203;
    a.cardinality = 4;
    a.llr = 1.92366552932;
    a.seqllr = 5.0;
    a.fracNR = 0.5;
    std::ostringstream loci;
    WriteIndelLoci(loci, {a});
    EXPECT_EQ(loci.str(), "posn indelLen msatPosn start end cardinality dbmsatPosn llr seqllr fracNR\n"
                          "200 -2 -1 198 203 4 -1 1.92367 5 0.5\n");
}
