// The shared steps of the contig pipelines on a hand-made contig: the
// set-up, the consensus rebuild, the strand means, the score limit and the
// repeat cursor.
#include <gtest/gtest.h>

#include <vector>

#include "../../config/ConfigTesting.h"
#include "Contig.h"
#include "SiteEvaluator.h"

using Tervalion::Contig;
using Tervalion::Options;
using Tervalion::RepeatCursor;
using Tervalion::RepeatSite;
using Tervalion::SiteEvaluator;
using Tervalion::SiteMap;

TEST(SiteEvaluatorTest, SetUpCopiesTheSettingsAndSizesTheArrays)
{
    Options options = ConfigTesting::StartUpOptions();
    options.sourceIdLength = 3;
    options.sourceIdStart = 0;
    options.maxIndelLength = 7;
    options.indelScoreLimit = 55.0f;
    options.refMode = 2;
    options.snpMode = 2;
    Contig contig(&options);
    contig.SetConsensus("AC*GT");
    SiteMap<RepeatSite>::iterator cursor;
    // The contig needs its consensus before this point, because construction sizes the
    // per-position arrays from it and copies the settings over.
    SiteEvaluator sites(contig, options, cursor);
    EXPECT_EQ(contig.sourceIdLength, 3);
    EXPECT_EQ(contig.maxIndelLength, 7);
    EXPECT_FLOAT_EQ(contig.indelScoreLimit, 55.0f);
    // No reference read: reference mode stays off whatever the option says.
    EXPECT_FALSE(sites.ReferenceMode());
    EXPECT_EQ(contig.active, &contig.consensus);
    EXPECT_EQ(contig.column.genotypeMask, 2);
    EXPECT_TRUE(contig.column.hetOnly);
    // The gap counts as a position, so AC*GT needs five entries although it has four letters.
    EXPECT_EQ(contig.countT.size(), 5u);
    for (const std::vector<double>& statistic : contig.strandStats)
        EXPECT_EQ(statistic, std::vector<double>(5, 0.0));

    Contig withReference(&options);
    withReference.SetConsensus("ACGT");
    // Bases in the reference are what lets refMode 2 take effect; active then points at the
    // reference instead of the consensus.
    withReference.reference.SetBases("ACGA");
    SiteEvaluator referenced(withReference, options, cursor);
    EXPECT_TRUE(referenced.ReferenceMode());
    EXPECT_EQ(withReference.active, &withReference.reference);
}

TEST(SiteEvaluatorTest, LimitIsTheScoreOptionOverHundredAsAFloat)
{
    struct Case {
        float option;
        float limit;
    };
    // The comparison is exact, so dividing by 100 has to round to the same float as the literal,
    // for example 33.3 to 0.333f.
    for (const Case& c : {Case{70.0f, 0.7f}, Case{0.0f, 0.0f}, Case{99.0f, 0.99f}, Case{33.3f, 0.333f}}) {
        Options options = ConfigTesting::StartUpOptions();
        options.scoreLimit = c.option;
        Contig contig(&options);
        contig.SetConsensus("ACGT");
        SiteMap<RepeatSite>::iterator cursor;
        SiteEvaluator sites(contig, options, cursor);
        // A score of exactly the limit is called; the float just below it is not.
        EXPECT_EQ(sites.Limit(), c.limit) << c.option;
    }
}

TEST(SiteEvaluatorTest, ConsensusRebuildTakesTheFirstLargestCount)
{
    struct Case {
        unsigned int a, c, g, t;
        char base;
    };
    // Counts are compared in the order A, C, G, T and a later one wins only if it is larger: 1, 4,
    // 4, 2 gives C and 2, 0, 5, 5 gives G. Four zeros give N, not A.
    const Case cases[] = {{3, 3, 3, 3, 'A'}, {0, 0, 0, 0, 'N'}, {1, 4, 4, 2, 'C'}, {0, 0, 0, 1, 'T'}, {2, 0, 5, 5, 'G'}};
    for (const Case& c : cases) {
        Options options = ConfigTesting::StartUpOptions();
        Contig contig(&options);
        // The counts are indexed by padded position from 0, while bases is indexed from 1 and
        // skips gaps. The N is padded position 2 and also base 2, and the A before the gap is base
        // 1.
        contig.SetConsensus("A*N");
        SiteMap<RepeatSite>::iterator cursor;
        SiteEvaluator sites(contig, options, cursor);
        contig.countA[2] = c.a;
        contig.countC[2] = c.c;
        contig.countG[2] = c.g;
        contig.countT[2] = c.t;
        sites.RebuildConsensusAt(2);
        EXPECT_EQ(contig.consensus.bases[2], c.base) << c.a << c.c << c.g << c.t;
        EXPECT_EQ(contig.consensus.bases[1], 'A');
    }
}

TEST(SiteEvaluatorTest, MeansOnlyWhereTheConsensusHasACalledBaseAndValues)
{
    Options options = ConfigTesting::StartUpOptions();
    Contig contig(&options);
    contig.SetConsensus("AN*C");
    SiteMap<RepeatSite>::iterator cursor;
    SiteEvaluator sites(contig, options, cursor);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 4; ++i) {
            // Entries 0 to 3 hold sums, 4 to 7 the matching counts and 8 to 11 the means. With
            // sums 6, 12, 18, 24 and counts 2, 2, 0, 2 the means are 3, 6, 0 and 12; the zero
            // count must not lead to a division.
            contig.strandStats[i][p] = 6.0 * (i + 1);
            contig.strandStats[4 + i][p] = i == 2 ? 0.0 : 2.0;
        }
        sites.ComputeMeansAt(p);
    }
    const std::vector<double> called{3.0, 6.0, 0.0, 12.0};
    for (int p : {0, 3}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(contig.strandStats[8 + i][p], called[i]) << p << " " << i;
    }
    // Position 1 is an N and position 2 a gap, so their means stay 0 although sums and counts are
    // present.
    for (int p : {1, 2}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(contig.strandStats[8 + i][p], 0.0) << p << " " << i;
    }
}

// A repeat covers its start up to the position before its end; one that
// begins where another ends takes over at once.
TEST(SiteEvaluatorTest, RepeatCursorCoversStartToBeforeEnd)
{
    SiteMap<RepeatSite> repeats;
    repeats.Add(RepeatSite(3, 6, 1));
    repeats.Add(RepeatSite(6, 9, 2));
    repeats.Add(RepeatSite(12, 14, 1));
    SiteMap<RepeatSite>::iterator place;
    RepeatCursor cursor(repeats, place);
    std::vector<int> inside;
    // Positions are asked for in ascending order, as a walk along the contig does.
    for (int p = 0; p < 20; ++p) {
        if (cursor.Inside(p))
            inside.push_back(p);
    }
    EXPECT_EQ(inside, (std::vector<int>{3, 4, 5, 6, 7, 8, 12, 13}));

    // The same iterator is passed again, so the answer must not depend on where the first cursor
    // left it.
    SiteMap<RepeatSite> none;
    RepeatCursor empty(none, place);
    EXPECT_FALSE(empty.Inside(0));
}
