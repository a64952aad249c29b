// The write-back of a scored column's genotypes into its reads, and the
// column's variant base.
#include <gtest/gtest.h>

#include <vector>

#include "Column.h"
#include "ScoringReads.h"
#include "Source.h"

using ScoringTesting::Fill;
using ScoringTesting::ScoringReads;
using Tervalion::Column;
using Tervalion::Sequence;
using Tervalion::Source;

TEST(GenotypeCallsTest, EverySampleGetsItsOwnCallWrittenIntoItsReads)
{
    // A reference sample, a homozygous T sample and a heterozygous C sample,
    // called against consensus A; under every mask, since the mask only
    // decides the score.
    for (unsigned char mask : {0, 1, 2, 3}) {
        // Fresh reads for each mask, so calls written under one mask cannot satisfy the checks of
        // the next.
        ScoringReads reads;
        Sequence* reference = reads.Make(-4.86f, -6.0f, false, 'A');
        Sequence* hom = reads.Make(-6.0f, 12.0f, false, 'T');
        Sequence* het = reads.Make(9.0f, -6.0f, true, 'C');
        Column column;
        Fill(column, {reference, hom, het}, mask);
        // Score() has to run first: it decides each sample's genotype and posterior, which
        // CallGenotypes() then copies into the reads.
        column.Score();
        char called = column.CallGenotypes('A');
        EXPECT_EQ(called, 'T') << int(mask);     // the homozygous posterior is the higher

        EXPECT_EQ(reference->callType[1], 0);
        EXPECT_EQ(reference->base[1], 'A');
        EXPECT_EQ(reference->secondBase[1], 'A');
        EXPECT_EQ(hom->callType[1], 1);
        EXPECT_EQ(hom->base[1], 'T');
        EXPECT_EQ(hom->secondBase[1], 'T');
        EXPECT_EQ(het->callType[1], 2);
        // A heterozygous call keeps the consensus base first and puts the variant second, here A
        // then C; a homozygous one holds its variant in both, T and T.
        EXPECT_EQ(het->base[1], 'A');
        EXPECT_EQ(het->secondBase[1], 'C');
        // The column keeps the order given to Fill and each read is a sample of its own, so reads
        // and sources can be walked in step.
        auto source = column.begin();
        for (Sequence* read : {reference, hom, het})
            EXPECT_FLOAT_EQ(read->callScore[1], (*source++)->bestPosterior);
    }
}

TEST(GenotypeCallsTest, VariantBaseIsTheFirstStrictlyMostProbableVariantSample)
{
    ScoringReads reads;
    Column equal;
    // C and G have the same evidence, 9.0, hence equal posteriors; a later sample must be strictly
    // better to replace the first, so C stays.
    Fill(equal, {reads.Make(9.0f, -6.0f, false, 'C'), reads.Make(9.0f, -6.0f, false, 'G'),
                 reads.Make(-4.86f, -6.0f, false, 'A')});
    equal.Score();
    EXPECT_EQ(equal.CallGenotypes('A'), 'C');

    Column stronger;
    // Here the later sample has the stronger evidence, 11.0 against 7.0, so order alone does not
    // decide.
    Fill(stronger, {reads.Make(7.0f, -6.0f, false, 'C'), reads.Make(11.0f, -6.0f, false, 'G')});
    stronger.Score();
    EXPECT_EQ(stronger.CallGenotypes('A'), 'G');

    // Only reference samples: the consensus base comes back.
    Column none;
    Fill(none, {reads.Make(-4.86f, -6.0f, false, 'A'), reads.Make(-4.86f, -6.0f, true, 'A')});
    none.Score();
    EXPECT_EQ(none.CallGenotypes('A'), 'A');
}

TEST(GenotypeCallsTest, EmptyColumnReturnsTheGivenBase)
{
    Column column;
    column.genotypeMask = 3;
    column.Score();
    EXPECT_EQ(column.CallGenotypes('G'), 'G');
    // Nothing to compare afterwards: the call only has to cope with a column that has no samples.
    column.SetReferenceCalls('G');
}

TEST(GenotypeCallsTest, ReferenceCallsCarryEachSamplesBestPosterior)
{
    ScoringReads reads;
    Sequence* hom = reads.Make(-6.0f, 12.0f, false, 'T');
    Sequence* het = reads.Make(9.0f, -6.0f, true, 'C', 'A');
    Sequence* reference = reads.Make(-4.86f, -6.0f, false, 'A');
    Column column;
    Fill(column, {hom, het, reference});
    column.Score();
    // No read has the base G, so finding it below shows that it came from the argument. The two
    // variant samples get call type 0 as well, but their score stays the posterior of the genotype
    // that Score() chose.
    column.SetReferenceCalls('G');
    auto source = column.begin();
    for (Sequence* read : {hom, het, reference}) {
        EXPECT_EQ(read->callType[1], 0);
        EXPECT_EQ(read->base[1], 'G');
        EXPECT_EQ(read->secondBase[1], 'G');
        EXPECT_FLOAT_EQ(read->callScore[1], (*source++)->bestPosterior);
    }
}
