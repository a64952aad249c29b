// The likelihood search of a read's indel scan: against a search written
// straight from its definition (a full matrix, the tables' maps), its
// breakpoint, shift and ties.
#include "IndelDetector.h"
#include "IndelShiftSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Tervalion;

namespace {

// The search as defined, cell by cell: the reference model, then for every
// shift the whole (n + 1) x (n + 1) matrix of which only the band is
// computed, and every breakpoint in order; the values looked up in the maps,
// but 0.0 for an observation called 'N'.
ReadIndelCall DefinedSearch(IndelDetector& detector, const std::vector<IndelObservation>& obs,
                            const std::string& letters, int maxInsertion, int maxDeletion, int bandWidth,
                            double gapProbability)
{
    ReadIndelCall call;
    call.pNonIndel = 0.0;
    const int n = static_cast<int>(obs.size());
    auto letter = [&](int index) {
        return index < 0 || index >= static_cast<int>(letters.size()) ? 'N' : letters[index];
    };
    auto uncalled = [&](int i) { return obs[i].observed[0] == 'N'; };
    std::vector<double> cum(n);
    for (int i = 0; i < n; ++i) {
        if (!uncalled(i))
            call.pNonIndel += detector.singleAlleleTable[obs[i].qualityBin][obs[i].reference][obs[i].observed];
        cum[i] = call.pNonIndel;
    }
    const int W = n < bandWidth ? n - 2 : bandWidth;
    const double g = std::log(gapProbability);
    std::vector<int> lo(n + 1), hi(n + 1);
    for (int i = 1; i <= n; ++i) {
        lo[i] = i < W ? 1 : i - W + 1;
        hi[i] = i < n - W + 1 ? i + W - 1 : n;
    }
    for (int s = -maxInsertion; s <= maxDeletion; ++s) {
        if (s == 0)
            continue;
        std::vector<std::vector<double>> M(n + 1, std::vector<double>(n + 1, -1e20));
        M[0][0] = 0.0;
        for (int j = 1; j <= W; ++j) {
            M[0][j] = g + M[0][j - 1];
            M[j][0] = g + M[j - 1][0];
        }
        auto mixed = [&](int i, const std::string& code) {
            return uncalled(i) ? 0.0 : detector.mixedAlleleTable[obs[i].qualityBin][code][obs[i].observed];
        };
        auto genotype = [&](int i) { return IndelGenotypeCode(letter(i + maxInsertion), letter(i + maxInsertion + s)); };
        for (int i = 1; i <= n; ++i)
            for (int j = lo[i]; j <= hi[i]; ++j)
                M[i][j] = std::max({M[i - 1][j - 1] + mixed(n - i, genotype(n - j)), M[i - 1][j] + g, M[i][j - 1] + g});
        const int length = std::abs(s);
        for (int bp = maxInsertion + 1; bp <= n - 2; ++bp) {
            const int r = n - bp;
            int upper = s > 0 ? r - 1 : r - length >= lo[r] - 1 ? std::max(r - length - 1, lo[r] - 1) : hi[r];
            double best = M[r][lo[r] - 1];
            for (int j = lo[r]; j <= upper; ++j)
                best = std::max(best, M[r][j]);
            double score = best + cum[s > 0 ? bp - 1 : bp - length - 1];
            if (s < 0) {
                double stretch = 0.0;
                for (int k = 0; k < length; ++k)
                    stretch += mixed(bp - 1 - k, IndelGapCode(letter(bp + maxInsertion - 1 - k)));
                score += stretch;
            }
            if (score > call.pIndel) {
                call.pIndel = score;
                call.indelLen = s;
                call.pIndelIR = best;
                call.nSites = n - 1;
                call.downstreamLen = r;
                call.indelPosn = obs[bp].referencePosition;
            }
        }
    }
    return call;
}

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

    ReadIndelCall Search(IndelDetector& detector, double gapProbability = 0.05, int band = 20) {
        ReadIndelCall call;
        call.pNonIndel = 0.0;
        IndelShiftSearch search(detector.TableRows(), observations, letters, maxInsertion, maxDeletion);
        search.Run(band, gapProbability, call);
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

TEST(IndelShiftSearchTest, TheSearchGivesTheDefinedResultsAtEveryLength) {
    IndelDetector detector(false, {});
    std::mt19937 random(7);
    const int counts[] = {5, 6, 12, 19, 20, 21, 22, 40, 41, 60, 150};
    for (int count : counts) {
        for (int shift : {-3, 2}) {
            ScanInput input = HeterozygousRead(random, count, count / 3, shift, 10 + random() % 50);
            // Noise: some calls and secondaries at random, and bases called
            // 'N' (ambiguity codes as the read holds them).
            for (IndelObservation& o : input.observations) {
                if (random() % 5 == 0)
                    o.observed[random() % 2] = kBases[random() % 4];
                if (random() % 7 == 0)
                    o.observed[0] = 'N';
            }
            // Ten shifts, and nine (an odd number: the last aligned alone).
            for (int maxDeletion : {5, 4}) {
                input.maxDeletion = maxDeletion;
                for (int band : {20, 3}) {
                    for (double gapProbability : {0.05, 1.0}) {
                        SCOPED_TRACE(testing::Message() << count << " observations, shift " << shift << ", band "
                                                        << band << ", gap probability " << gapProbability
                                                        << ", deletions up to " << maxDeletion);
                        ExpectSameCall(input.Search(detector, gapProbability, band),
                                       DefinedSearch(detector, input.observations, input.letters, input.maxInsertion,
                                                     input.maxDeletion, band, gapProbability));
                    }
                }
            }
        }
    }
}

TEST(IndelShiftSearchTest, AHeterozygousShiftIsFoundWithItsSignAndBreakpoint) {
    IndelDetector detector(false, {});
    std::mt19937 random(11);
    for (int shift : {3, -2}) {
        ScanInput input = HeterozygousRead(random, 80, 30, shift, 40);
        const ReadIndelCall call = input.Search(detector);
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
    const ReadIndelCall call = input.Search(detector);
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
    const ReadIndelCall free = input.Search(detector, 1.0);
    EXPECT_EQ(free.pIndel, 0.0);
    EXPECT_EQ(free.indelLen, -5);
    EXPECT_EQ(free.indelPosn, 101 + 5 + 1);
    EXPECT_EQ(free.downstreamLen, 30 - 6);
    // With costly gaps a deletion pays one gap; an insertion longer than
    // what follows its breakpoint (r < 5) takes the best cell of the row's
    // whole band, the gap-free diagonal: the first such breakpoint wins.
    const ReadIndelCall costly = input.Search(detector, 0.05);
    EXPECT_EQ(costly.pIndel, 0.0);
    EXPECT_EQ(costly.indelLen, -5);
    EXPECT_EQ(costly.downstreamLen, 4);
    EXPECT_EQ(costly.indelPosn, 101 + 26);
}

}  // namespace
