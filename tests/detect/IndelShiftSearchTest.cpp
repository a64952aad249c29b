#include "BandedAlignmentMatrix.h"
#include "IndelDetector.h"
#include "IndelShiftSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Tervalion;

namespace {

// The whole (n + 1) x (n + 1) matrix, as the banded one stands in for.
class FullAlignmentMatrix {
public:
    void Reset(int n, int W, double g) {
        size = n + 1;
        cells.assign(static_cast<std::size_t>(size) * size, -1e20);
        cells[0] = 0.0;
        for (int j = 1; j <= W; ++j) {
            cells[j] = g + cells[j - 1];
            cells[static_cast<std::size_t>(j) * size] = g + cells[static_cast<std::size_t>(j - 1) * size];
        }
    }
    double Get(int i, int j) const { return cells[static_cast<std::size_t>(i) * size + j]; }
    void Set(int i, int j, double v) { cells[static_cast<std::size_t>(i) * size + j] = v; }

private:
    int size = 0;
    std::vector<double> cells;
};

const char kBases[] = "ACGT";

// A scan's input: letters with maxInsertion before and maxDeletion after the
// observations, one observation per middle letter at reference positions
// 101, 102, ...
struct ScanInput {
    std::vector<IndelObservation> observations;
    std::string letters;
    int maxInsertion, maxDeletion;

    ScanInput(const std::string& reference, int maxInsertion, int maxDeletion)
        : letters(reference), maxInsertion(maxInsertion), maxDeletion(maxDeletion) {}

    // Observation i: called base, secondary base, quality.
    void Observe(char called, char secondary, int quality) {
        IndelObservation o;
        o.observed = std::string{called, secondary};
        o.qualityBin = IndelQualityBin(quality);
        o.reference = std::string{letters[observations.size() + maxInsertion], 'N'};
        o.referencePosition = 101 + static_cast<int>(observations.size());
        observations.push_back(o);
    }
    char Reference(int i) const { return letters[i + maxInsertion]; }

    template <class Matrix>
    ReadIndelCall Search(IndelDetector& detector, double gapProbability = 0.05, int band = 20) {
        Matrix matrix;
        ReadIndelCall call;
        call.pNonIndel = 0.0;
        IndelShiftSearch search(detector.mixedAlleleTable, detector.singleAlleleTable, observations,
                                letters, maxInsertion, maxDeletion);
        search.Run(matrix, band, gapProbability, call);
        return call;
    }
};

std::string RandomBases(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += kBases[random() % 4];
    return text;
}

// A read whose observations carry a second allele shifted by shift from
// observation bp on: called the reference base, secondary the shifted one.
ScanInput HeterozygousRead(std::mt19937& random, int count, int bp, int shift, int quality) {
    const int maxIndel = 5;
    ScanInput input(RandomBases(random, count + 2 * maxIndel), maxIndel, maxIndel);
    for (int i = 0; i < count; ++i) {
        const char own = input.Reference(i);
        const char other = i >= bp ? input.letters[i + maxIndel + shift] : 'N';
        input.Observe(own, other == own ? 'N' : other, quality);
    }
    return input;
}

void ExpectSameCall(const ReadIndelCall& a, const ReadIndelCall& b) {
    EXPECT_EQ(a.pIndel, b.pIndel);
    EXPECT_EQ(a.pNonIndel, b.pNonIndel);
    EXPECT_EQ(a.pIndelIR, b.pIndelIR);
    EXPECT_EQ(a.indelLen, b.indelLen);
    EXPECT_EQ(a.indelPosn, b.indelPosn);
    EXPECT_EQ(a.downstreamLen, b.downstreamLen);
    EXPECT_EQ(a.nSites, b.nSites);
}

TEST(IndelShiftSearchTest, TheBandedMatrixGivesTheFullMatrixResultsAtEveryLength) {
    IndelDetector detector(false, {});
    std::mt19937 random(7);
    const int counts[] = {5, 6, 12, 19, 20, 21, 22, 40, 41, 60, 150};
    for (int count : counts) {
        for (int shift : {-3, 2}) {
            ScanInput input = HeterozygousRead(random, count, count / 3, shift, 10 + random() % 50);
            // Noise: some calls and secondaries at random.
            for (IndelObservation& o : input.observations)
                if (random() % 5 == 0)
                    o.observed[random() % 2] = kBases[random() % 4];
            for (int band : {20, 3}) {
                SCOPED_TRACE(testing::Message() << count << " observations, shift " << shift << ", band " << band);
                ExpectSameCall(input.Search<BandedAlignmentMatrix>(detector, 0.05, band),
                               input.Search<FullAlignmentMatrix>(detector, 0.05, band));
            }
        }
    }
}

TEST(IndelShiftSearchTest, BandedCellsOutsideTheBandReadAsUnset) {
    BandedAlignmentMatrix m;
    m.Reset(10, 3, -1.0);
    EXPECT_EQ(m.Get(0, 0), 0.0);
    EXPECT_EQ(m.Get(0, 3), -3.0);
    EXPECT_EQ(m.Get(3, 0), -3.0);
    EXPECT_EQ(m.Get(0, 4), -1e20);
    EXPECT_EQ(m.Get(4, 0), -1e20);
    EXPECT_EQ(m.Get(5, 9), -1e20);
    EXPECT_EQ(m.Get(11, 11), -1e20);
    m.Set(5, 8, 2.5);
    EXPECT_EQ(m.Get(5, 8), 2.5);
    m.Reset(2000, 20, -1.0);
    EXPECT_LE(m.CellBytes(), 2001u * 41u * sizeof(double));
}

TEST(IndelShiftSearchTest, AHeterozygousShiftIsFoundWithItsSignAndBreakpoint) {
    IndelDetector detector(false, {});
    std::mt19937 random(11);
    for (int shift : {3, -2}) {
        ScanInput input = HeterozygousRead(random, 80, 30, shift, 40);
        const ReadIndelCall call = input.Search<BandedAlignmentMatrix>(detector);
        EXPECT_EQ(call.indelLen, shift);
        EXPECT_NEAR(call.indelPosn, 101 + 30, 1) << shift;
        EXPECT_EQ(call.nSites, 79);
        EXPECT_GT(call.pIndel, call.pNonIndel);
        EXPECT_EQ(call.downstreamLen, 80 - (call.indelPosn - 101));
    }
}

TEST(IndelShiftSearchTest, ShiftZeroIsNeverScored) {
    IndelDetector detector(false, {});
    // A hand-made table: a homozygous genotype code (AN, CN, GN, NT, NN)
    // scores 0.0, two different bases -50, so shift 0 would win if scored.
    for (auto& [bin, genotypes] : detector.mixedAlleleTable)
        for (auto& [genotype, row] : genotypes)
            for (auto& [observed, value] : row)
                value = genotype[0] == genotype[1] || genotype[1] == 'N' || genotype == "NT" ? 0.0 : -50.0;
    std::mt19937 random(3);
    ScanInput input = HeterozygousRead(random, 40, 50, 1, 40);   // no second allele at all
    const ReadIndelCall call = input.Search<BandedAlignmentMatrix>(detector);
    EXPECT_NE(call.indelLen, 0);
    EXPECT_GE(call.indelLen, -5);
    EXPECT_LE(call.indelLen, 5);
}

TEST(IndelShiftSearchTest, TiesGoToTheMostNegativeShiftThenTheEarliestBreakpoint) {
    IndelDetector detector(false, {});
    for (IndelLikelihoodTable* table : {&detector.mixedAlleleTable, &detector.singleAlleleTable})
        for (auto& [bin, genotypes] : *table)
            for (auto& [genotype, row] : genotypes)
                for (auto& [observed, value] : row)
                    value = 0.0;
    std::mt19937 random(5);
    ScanInput input = HeterozygousRead(random, 30, 40, 1, 30);
    // A gap probability of 1 makes gaps free: every hypothesis scores 0.
    const ReadIndelCall free = input.Search<BandedAlignmentMatrix>(detector, 1.0);
    EXPECT_EQ(free.pIndel, 0.0);
    EXPECT_EQ(free.indelLen, -5);
    EXPECT_EQ(free.indelPosn, 101 + 5 + 1);
    EXPECT_EQ(free.downstreamLen, 30 - 6);
    // With costly gaps a deletion pays one gap; an insertion longer than
    // what follows its breakpoint (r < 5) takes the best cell of the row's
    // whole band, the gap-free diagonal: the first such breakpoint wins.
    const ReadIndelCall costly = input.Search<BandedAlignmentMatrix>(detector, 0.05);
    EXPECT_EQ(costly.pIndel, 0.0);
    EXPECT_EQ(costly.indelLen, -5);
    EXPECT_EQ(costly.downstreamLen, 4);
    EXPECT_EQ(costly.indelPosn, 101 + 26);
}

}  // namespace
