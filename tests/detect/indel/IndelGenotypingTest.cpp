// Per-read genotypes at a called indel locus: carriers without and with
// samples, the gap and spacing models and the switch between them, each
// sample's representatives, the 'X' rule, and what a locus stores.
#include <gtest/gtest.h>

#include <cmath>

#include "IndelContigFixture.h"
#include "IndelDetector.h"
#include "ResultRecords.h"

using namespace Tervalion;
using IndelTesting::AddRead;
using IndelTesting::MakeCall;
using IndelTesting::MakeContig;
using IndelTesting::MakeRead;
using IndelTesting::RandomBases;

namespace {

// A locus at 200 (198 .. 202) over a 400-base contig.
class IndelGenotypingTest : public testing::Test {
protected:
    IndelGenotypingTest() : bases(RandomBases(23, 400)), detector(false, {}) { UseConsensus(bases); }

    void UseConsensus(const std::string& padded)
    {
        contig = MakeContig(padded);
        locus.posn = 200;
        locus.start = 198;
        locus.end = 202;
        locus.indelLen = 3;
        locus.msatPosn = 55;
    }
    Sequence& Read(const std::string& name, const std::string& padded, int alignedStart = 0)
    {
        return AddRead(*contig, MakeRead(padded, alignedStart), name);
    }
    Sequence& Read(const std::string& name) { return Read(name, bases); }
    void Give(const char* name, const ReadIndelCall& call) { detector.readCalls.emplace(String(name), call); }
    void Genotype()
    {
        IndelSite site;
        site.posn = locus.posn;
        IndelSiteRead siteRead;
        siteRead.readName = String("best");
        detector.GenotypeLocus(*contig, locus, site, siteRead);
    }
    const ReadIndelGenotype& At(const char* name)
    {
        static const ReadIndelGenotype none;
        auto place = contig->readIndelGenotypes.find(locus.posn);
        if (place == contig->readIndelGenotypes.end())
            return none;
        auto found = place->second.find(String(name));
        EXPECT_NE(found, place->second.end()) << name;
        return found == place->second.end() ? none : found->second;
    }
    std::string Codes()
    {
        std::string codes;
        for (const auto& entry : contig->readIndelGenotypes[locus.posn])
            codes += entry.second.code;
        return codes;
    }

    std::string bases;
    std::unique_ptr<Contig> contig;
    IndelDetector detector;
    IndelLocus locus;
};

}  // namespace

TEST(IndelGenotypeModelsTest, GapAndSpacingScores)
{
    EXPECT_NEAR(IndelGapScore(35, 2, 2), 0.245102, 5e-7);
    EXPECT_NEAR(IndelGapScore(30, 2, 2), 0.139382, 5e-7);
    EXPECT_NEAR(IndelGapScore(0, 0, 2), -0.288558, 5e-7);
    SpacingStats stats;
    stats.valid = true;
    stats.gapQuality = 40;
    stats.meanQuality = 40;
    stats.gapCount = 1;
    stats.spacingRatio = 0.5;
    EXPECT_NEAR(IndelSpacingScore(stats, 1), 0.250578, 5e-7);
    stats.spacingRatio = 0.9;
    const double atLimit = IndelSpacingScore(stats, 1);
    stats.spacingRatio = 1.2;
    EXPECT_EQ(IndelSpacingScore(stats, 1), atLimit);
    stats.spacingRatio = -0.3;
    const double below = IndelSpacingScore(stats, 1);
    stats.spacingRatio = 0.0;
    EXPECT_EQ(IndelSpacingScore(stats, 1), below);
}

TEST_F(IndelGenotypingTest, WithoutSamplesAReadCarriesTheIndelFromLlrMinusHalf)
{
    Sequence& p1 = Read("p1");
    Sequence& p2 = Read("p2");
    Read("q");
    Read("u").usable = false;
    Give("p1", MakeCall(-0.5, 200, 3));
    Give("p2", MakeCall(-0.6, 201, 2));
    Give("z", MakeCall(3.0, 203, 3));       // outside the locus
    Genotype();
    ASSERT_EQ(contig->indelSites.size(), 1u);
    ASSERT_EQ(contig->indelSiteReads.size(), 1u);
    EXPECT_STREQ(contig->indelSiteReads[0].readName.data, "best");
    EXPECT_EQ(Codes(), "HLLN");         // p1, p2, q, u: plain reads in spacing mode are 'L'

    const ReadIndelGenotype& h = At("p1");
    EXPECT_EQ(h.posn, 200);
    EXPECT_EQ(h.readPosition, 200);
    EXPECT_EQ(h.secondPosition, 200);
    EXPECT_EQ(h.length, 3);
    EXPECT_EQ(h.score, 50);
    EXPECT_DOUBLE_EQ(h.value, 0.5);
    EXPECT_EQ(h.msatPosn, 55);
    EXPECT_TRUE(p1.indelGenotyped);

    const ReadIndelGenotype& l = At("p2");
    EXPECT_EQ(l.score, 47);
    EXPECT_NEAR(l.value, 0.475021, 1e-6);
    EXPECT_EQ(l.secondPosition, 0);
    EXPECT_EQ(l.length, 0);
    EXPECT_FALSE(p2.indelGenotyped);
    EXPECT_EQ(At("q").score, 0);
    EXPECT_EQ(At("q").value, 0.0);
    EXPECT_EQ(At("u").score, -1);
    EXPECT_EQ(At("u").readPosition, 200);
}

TEST_F(IndelGenotypingTest, ALocusWithoutACarrierStoresNothing)
{
    Read("a");
    Read("b");
    Give("a", MakeCall(-0.6, 200, 3));
    Give("b", MakeCall(2.0, 190, 3));
    Genotype();
    EXPECT_TRUE(contig->indelSites.empty());
    EXPECT_TRUE(contig->indelSiteReads.empty());
    EXPECT_TRUE(contig->readIndelGenotypes.empty());
}

TEST_F(IndelGenotypingTest, TheFirstOfTwoLociAtOnePositionKeepsItsGenotypes)
{
    Read("a");
    Read("b");
    Give("a", MakeCall(1.0, 200, 3));
    Genotype();
    locus.msatPosn = 99;
    detector.readCalls.clear();
    Give("b", MakeCall(1.0, 200, 3));
    Genotype();
    EXPECT_EQ(contig->indelSites.size(), 2u);
    EXPECT_EQ(contig->indelSiteReads.size(), 2u);
    EXPECT_EQ(Codes(), "HL");
    EXPECT_EQ(At("b").msatPosn, 55);
}

TEST_F(IndelGenotypingTest, ReadsWithoutACalledBaseAtTheLocusGetX)
{
    // An 'N' at 200 in a carrier, a carrier that lies elsewhere and, at an
    // insertion, a pad at 200: all 'X' with read position 10; the carriers
    // stay genotyped. At a deletion a read whose pads cover the deleted
    // bases 200 .. 202 shows the deletion there and keeps its genotype.
    struct Case {
        int indelLen;
        std::string codes;      // far, pad, plain, unknown
        int padReadPosition;
    } cases[] = {{-3, "XXSX", 10}, {3, "XSLX", 199}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indelLen);
        UseConsensus(bases);
        locus.indelLen = c.indelLen;
        detector.readCalls.clear();
        std::string pad = bases, unknown = bases;
        pad.replace(199, 3, "***");
        unknown[199] = 'N';
        Read("pad", pad);
        Sequence& n = Read("unknown", unknown);
        Sequence& far = Read("far", bases.substr(300), 300);
        Read("plain");
        Give("unknown", MakeCall(2.0, 200, c.indelLen));
        Give("far", MakeCall(2.0, 201, c.indelLen));
        Genotype();
        EXPECT_EQ(Codes(), c.codes);
        for (const char* name : {"far", "unknown"})
            EXPECT_EQ(At(name).readPosition, 10) << name;
        EXPECT_EQ(At("pad").readPosition, c.padReadPosition);
        // The other fields stay those of the replaced code.
        EXPECT_EQ(At("far").secondPosition, 201);
        EXPECT_EQ(At("far").score, 92);
        EXPECT_EQ(At("pad").secondPosition, 0);
        EXPECT_TRUE(n.indelGenotyped);
        EXPECT_TRUE(far.indelGenotyped);
    }
}

TEST_F(IndelGenotypingTest, AReadWithAnAmbiguityCodeAtTheLocusCoversIt)
{
    // Base callers write ambiguity codes where two alleles' peaks are about
    // equal, as just after a heterozygous indel; the read holds them as 'N'.
    // Carriers with 'R' at 200, with 'W' at 199 and pads over 200 .. 202, and
    // with 'N' at 200: the code covers the locus and keeps its genotype, at a
    // deletion also as the base that the pads after it count as; 'N' does not.
    struct Case {
        int indelLen;
        std::string codes;      // coded, codedPad, unknown
    } cases[] = {{-3, "HXX"}, {3, "HHX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indelLen);
        UseConsensus(bases);
        locus.indelLen = c.indelLen;
        detector.readCalls.clear();
        std::string coded = bases, codedPad = bases, unknown = bases;
        coded[199] = 'R';
        codedPad.replace(198, 4, "W***");
        unknown[199] = 'N';
        Read("coded", coded);
        Read("codedPad", codedPad);
        Read("unknown", unknown);
        for (const char* name : {"coded", "codedPad", "unknown"})
            Give(name, MakeCall(2.0, 200, c.indelLen));
        Genotype();
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(At("coded").readPosition, 200);
        EXPECT_EQ(At("codedPad").readPosition, c.indelLen > 0 ? 199 : 10);
        EXPECT_EQ(At("unknown").readPosition, 10);
    }
}

TEST_F(IndelGenotypingTest, WithSamplesEveryReadOfACarrierSampleCarriesItsBestRead)
{
    // Two samples whose best calls have llr 2.0: 0.280005, then 0.741841.
    contig->sourceIdLength = 2;
    contig->sourceIdStart = 0;
    for (const char* name : {"s1a", "s1b", "s2a", "s2b"})
        Read(name);
    Give("s1a", MakeCall(2.0, 200, 3));
    Give("s1b", MakeCall(-7.0, 201, 1));
    Give("s2b", MakeCall(2.0, 201, -2));
    Genotype();
    EXPECT_EQ(Codes(), "HHHH");
    for (const char* name : {"s1a", "s1b", "s2a", "s2b"}) {
        EXPECT_NEAR(At(name).value, 0.741841, 1e-6) << name;
        EXPECT_EQ(At(name).score, 74) << name;
    }
    EXPECT_EQ(At("s1b").secondPosition, 200);
    EXPECT_EQ(At("s1b").length, 3);
    EXPECT_EQ(At("s2a").secondPosition, 201);
    EXPECT_EQ(At("s2a").length, -2);
}

TEST_F(IndelGenotypingTest, WithSamplesOnlyEachSamplesRepresentativesKeepAGenotype)
{
    // Four samples: one best call at 3.0 (0.513887, then 0.747587), the
    // others at -7.0 or without a call. Of the others only each sample's
    // representative by quality (all equal: the first name) keeps a genotype.
    contig->sourceIdLength = 2;
    contig->sourceIdStart = 0;
    for (const char* name : {"s1a", "s1b", "s2a", "s2b", "s3a", "s3b", "s4a", "s4b"})
        Read(name);
    Give("s1b", MakeCall(3.0, 200, 3));
    Give("s2a", MakeCall(-7.0, 200, 3));
    Genotype();
    EXPECT_EQ(Codes(), "HHLwLwLw");
    EXPECT_NEAR(At("s1a").value, 0.747587, 1e-6);
    EXPECT_EQ(At("s1a").score, 74);
    EXPECT_EQ(At("s2b").score, -1);
    EXPECT_EQ(At("s2b").value, 0.0);
    EXPECT_EQ(At("s2a").score, 0);
    EXPECT_GT(At("s2a").value, 0.0);
    EXPECT_LT(At("s2a").value, 0.001);
}

TEST_F(IndelGenotypingTest, TwoGapPositivesSelectTheGapModel)
{
    // A 1-base insertion after position 200: the consensus has a pad there,
    // so do the plain reads; the reads with the insertion show it as an
    // inserted base of quality 40 (gap score 0.32). One such read leaves the
    // spacing model, which sees its one break (score 0.23); two select the
    // gap model. Either way the plain reads have no inserted base: 'S'.
    const std::string padded = bases.substr(0, 200) + "*" + bases.substr(200);
    const std::string inserted = bases.substr(0, 200) + "G" + bases.substr(200);
    struct Case {
        int insertionReads;
        std::string codes;      // carrier, the insertion reads, then the three plain reads
    } cases[] = {{1, "HLSSS"}, {2, "HLLSSS"}};
    for (const Case& c : cases) {
        UseConsensus(padded);
        locus.indelLen = -1;
        detector.readCalls.clear();
        Read("a.carrier", padded);
        Give("a.carrier", MakeCall(2.0, 200, -1));
        for (int i = 0; i < c.insertionReads; ++i)
            Read("b.insertion" + std::to_string(i), inserted);
        for (const char* name : {"c.plain0", "c.plain1", "c.plain2"})
            Read(name, padded);
        Genotype();
        EXPECT_EQ(Codes(), c.codes) << c.insertionReads;
    }
}

TEST_F(IndelGenotypingTest, InSpacingModeReadsWithoutTheExtraBasesAreS)
{
    // No read shows inserted bases (no gap positives): the spacing model
    // decides. At a deletion the plain reads keep the deleted bases ('L')
    // and a read with pads over them (three breaks, score above 0.2) has
    // none ('S'); at an insertion, whose bases the consensus lacks, the
    // plain reads are those without them ('S').
    struct Case {
        int indelLen;
        bool deletedRead;
        std::string codes;      // carrier, the deleted read, plain0, plain1
    } cases[] = {{3, true, "HSLL"}, {-3, false, "HSS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indelLen);
        UseConsensus(bases);
        locus.indelLen = c.indelLen;
        detector.readCalls.clear();
        Read("a.carrier");
        Give("a.carrier", MakeCall(2.0, 200, c.indelLen));
        std::string deleted = bases;
        deleted.replace(199, 3, "***");
        if (c.deletedRead)
            Read("b.deleted", deleted);
        for (const char* name : {"c.plain0", "c.plain1"})
            Read(name);
        Genotype();
        EXPECT_EQ(Codes(), c.codes);
    }
}
