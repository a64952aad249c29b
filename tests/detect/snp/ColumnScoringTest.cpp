// The column score and the per-sample genotypes: combining a sample's reads,
// the frequency floor, the genotype choice, the -snp mask and het-only cap,
// and the float saturation of large evidence.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "Column.h"
#include "ScoringReads.h"
#include "Source.h"

using ScoringTesting::Fill;
using ScoringTesting::ScoringReads;
using Tervalion::Column;
using Tervalion::Sequence;
using Tervalion::Source;

TEST(ColumnScoreTest, ScoreFormulaAtKnownMaxima)
{
    // One variant sample whose sums are the maxima; the other sum stays
    // negative so that its maximum is the starting 0.
    struct Case {
        float het;
        float hom;
        unsigned char mask;
        float score;
    };
    const Case cases[] = {
        {7.5810998322f, -6.0f, 3, 0.50004750f},
        {-6.0f, 8.5684864858f, 3, 0.50012738f},
        {10.0f, 10.0f, 3, 0.93909317f},
        {10.0f, 10.0f, 2, 0.91838336f},     // het only: the hom maximum counts as 4.6
    };
    for (const Case& c : cases) {
        ScoringReads reads;
        Column column;
        Fill(column, {reads.Make(c.het, c.hom)}, c.mask);
        EXPECT_FLOAT_EQ(column.Score(), c.score) << c.het << " " << c.hom << " mask " << int(c.mask);
        EXPECT_NE(column.front()->genotype, 0);
    }
}

TEST(ColumnScoreTest, ReadsCombinePerStrandInOrder)
{
    // Same signs keep the stronger value, mixed signs add, and the strands add.
    struct Case {
        std::vector<float> forward;
        std::vector<float> reverse;
        float sum;
    };
    const Case cases[] = {
        {{5, -2, 4}, {}, 4}, {{5, 4, -2}, {}, 3}, {{-1, -3}, {}, -3}, {{2, -3}, {}, -1},
        {{0, 2}, {}, 2},     {{5}, {-2, -1}, 3},  {{}, {3, 7}, 7},
    };
    for (const Case& c : cases) {
        ScoringReads reads;
        std::vector<Sequence*> all;
        for (float hom : c.forward)
            all.push_back(reads.Make(-4.86f, hom, false));
        for (float hom : c.reverse)
            all.push_back(reads.Make(-4.86f, hom, true));
        Source source(all.front(), 0, 0);
        for (size_t i = 1; i < all.size(); ++i)
            source.Append(all[i]);
        source.EstimateFrequency();
        EXPECT_FLOAT_EQ(source.homSum, c.sum);
    }
}

TEST(ColumnScoreTest, SingleStrandSampleTakesItsBaseFromThatStrand)
{
    ScoringReads reads;
    for (bool complemented : {false, true}) {
        Column column;
        Fill(column, {reads.Make(-6.0f, 12.0f, complemented, 'T'), reads.Make(-4.86f, -6.0f)});
        Source* variant = column.front();
        EXPECT_GT(column.Score(), 0.9f);
        int strand = complemented ? 1 : 0;
        EXPECT_FLOAT_EQ(variant->maxHom[1 - strand], -80.0f);
        EXPECT_FLOAT_EQ(variant->maxHet[1 - strand], -80.0f);
        EXPECT_EQ(variant->homBase[1 - strand], '\0');
        EXPECT_EQ(variant->homBase[strand], 'T');
        EXPECT_EQ(variant->genotype, 1);
        EXPECT_EQ(variant->base, 'T');
    }
}

TEST(ColumnScoreTest, StrongerStrandGivesTheBaseAndTheFirstOfEqualMaximaKeepsIt)
{
    ScoringReads reads;
    Sequence* forward = reads.Make(9.0f, -6.0f, false, 'A');
    Sequence* reverse = reads.Make(11.0f, -6.0f, true, 'C');
    Sequence* later = reads.Make(11.0f, -6.0f, true, 'G');
    Source source(forward, 0, 0);
    source.Append(reverse);
    source.Append(later);
    source.EstimateFrequency();
    float maxHom = 0.0f;
    float maxHet = 0.0f;
    EXPECT_EQ(source.CallGenotype(maxHom, maxHet, 0.4f), 2);
    EXPECT_EQ(source.base, 'C');
    EXPECT_FLOAT_EQ(maxHet, 20.0f);     // 9 on one strand, max(11, 11) on the other
    EXPECT_FLOAT_EQ(maxHom, 0.0f);      // negative sums never lower the maxima

    Source equal(reads.Make(9.0f, -6.0f, false, 'A'), 0, 0);
    equal.Append(reads.Make(9.0f, -6.0f, true, 'C'));
    equal.EstimateFrequency();
    equal.CallGenotype(maxHom, maxHet, 0.4f);
    EXPECT_EQ(equal.base, 'A');         // equal maxima: strand 0
}

TEST(ColumnScoreTest, NeutralEvidenceScoresZeroWithTheFrequencyFloored)
{
    ScoringReads reads;
    Column zeros;
    Fill(zeros, {reads.Make(0.0f, 0.0f), reads.Make(0.0f, 0.0f)});
    EXPECT_EQ(zeros.Score(), 0.0f);
    for (Source* source : zeros) {
        EXPECT_EQ(source->genotype, 0);
        EXPECT_FLOAT_EQ(source->bestPosterior, 0.9025f);
        EXPECT_EQ(source->base, '\0');
    }

    // Reads agreeing with the consensus estimate about 0.0004 each; their
    // posteriors are those of the floored frequency 0.05, not of 0.0004.
    Column agreeing;
    Fill(agreeing, {reads.Make(-4.86f, -6.0f), reads.Make(-4.86f, -6.0f), reads.Make(-4.86f, -6.0f)});
    EXPECT_EQ(agreeing.Score(), 0.0f);
    for (Source* source : agreeing) {
        EXPECT_EQ(source->genotype, 0);
        EXPECT_NEAR(source->bestPosterior, 0.99917799f, 1e-7);
    }
}

TEST(ColumnScoreTest, EmptyColumnScoresZero)
{
    Column column;
    column.genotypeMask = 3;
    EXPECT_EQ(column.Score(), 0.0f);
}

TEST(ColumnScoreTest, MaskDecidesOnlyWhetherTheColumnScores)
{
    // A homozygous sample, a heterozygous sample, both, under each -snp mode.
    struct Case {
        bool hom;
        bool het;
        unsigned char mask;
        bool scores;
    };
    const Case cases[] = {
        {true, true, 0, false},  {true, false, 1, true},  {false, true, 1, false},
        {true, false, 2, false}, {false, true, 2, true},  {true, true, 2, true},
        {true, true, 3, true},   {false, false, 3, false},
    };
    for (const Case& c : cases) {
        ScoringReads reads;
        std::vector<Sequence*> column{reads.Make(-4.86f, -6.0f)};
        if (c.hom)
            column.push_back(reads.Make(-6.0f, 12.0f, false, 'T'));
        if (c.het)
            column.push_back(reads.Make(9.0f, -6.0f, false, 'C'));
        Column scored;
        Fill(scored, column, c.mask);
        float score = scored.Score();
        EXPECT_EQ(score > 0.0f, c.scores) << c.hom << c.het << " mask " << int(c.mask);
        // The genotypes are decided whatever the mask.
        auto source = std::next(scored.begin());
        if (c.hom) {
            EXPECT_EQ((*source)->genotype, 1);
            ++source;
        }
        if (c.het) {
            EXPECT_EQ((*source)->genotype, 2);
        }
    }
}

TEST(ColumnScoreTest, HetOnlyCapsTheHomozygousEvidence)
{
    ScoringReads reads;
    Column both;
    Fill(both, {reads.Make(9.0f, -6.0f), reads.Make(-6.0f, 14.0f)}, 3);
    Column hetOnly;
    Fill(hetOnly, {reads.Make(9.0f, -6.0f), reads.Make(-6.0f, 14.0f)}, 2);
    float full = both.Score();
    float capped = hetOnly.Score();
    EXPECT_GT(full, 0.99f);
    double expected = 1.0 - 1.0 / (1.0 + std::exp(9.0 - 7.5810998322) + std::exp(4.5999999 - 8.5684864858));
    EXPECT_FLOAT_EQ(capped, static_cast<float>(expected));
}

// Evidence beyond the float range of e^sum: the likelihood ratios saturate
// at FLT_MAX, so the sample still gets a proper homozygous call, and no
// input gives a score outside 0 to 1.
TEST(ColumnScoreTest, LargeEvidenceSaturatesInsteadOfOverflowing)
{
    ScoringReads reads;
    Column column;
    Fill(column, {reads.Make(-6.0f, 200.0f, false, 'T'), reads.Make(-4.86f, -6.0f)});
    EXPECT_EQ(column.Score(), 1.0f);
    Source* variant = column.front();
    EXPECT_EQ(variant->genotype, 1);
    EXPECT_EQ(variant->base, 'T');
    EXPECT_FLOAT_EQ(variant->bestPosterior, 1.0f);
    EXPECT_TRUE(std::isfinite(variant->hetPosterior));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[][2] = {{nan, nan}, {inf, inf}, {-inf, inf}, {inf, -inf},
                                 {FLT_MAX, FLT_MAX}, {nan, 20.0f}, {20.0f, nan}};
    for (const auto& scores : extremes) {
        for (unsigned char mask : {1, 2, 3}) {
            ScoringReads more;
            Column extreme;
            Fill(extreme, {more.Make(scores[0], scores[1]), more.Make(scores[0], scores[1], true),
                           more.Make(-4.86f, -6.0f)},
                 mask);
            float score = extreme.Score();
            EXPECT_FALSE(std::isnan(score)) << scores[0] << " " << scores[1];
            EXPECT_GE(score, 0.0f);
            EXPECT_LE(score, 1.0f);
        }
    }
}
