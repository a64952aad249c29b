// Per-read trace statistics: same-letter means, peak choice and flags,
// normalised log amplitudes, strand sums and local residual mean squares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../DetectTesting.h"

namespace {

using namespace Tervalion;

// ---- Same-letter means ----

// The definition written out: the mean over the nearest count positions of
// the letter before k and the nearest count after it.
std::vector<float> NearestMeans(const std::vector<double>& values, const std::string& letters,
                                char letter, int count)
{
    const int n = static_cast<int>(values.size());
    std::vector<float> means(n);
    for (int k = 0; k < n; ++k) {
        double sum = 0.0;
        int used = 0;
        for (int j = k - 1, found = 0; j >= 0 && found < count; --j) {
            if (letters[j] == letter) {
                sum += values[j];
                ++used;
                ++found;
            }
        }
        for (int j = k + 1, found = 0; j < n && found < count; ++j) {
            if (letters[j] == letter) {
                sum += values[j];
                ++used;
                ++found;
            }
        }
        means[k] = static_cast<float>(sum / used);
    }
    return means;
}

// A read of the given letters with a value per base (value(k) for base k)
// and room for the means.
struct MeansFixture {
    Options options = ConfigTesting::StartUpOptions();
    std::unique_ptr<Contig> contig = DetectTesting::MakeContig("A", &options);
    Sequence* read;
    OffsetArray<char> letters;
    OffsetArray<float> values;
    OffsetArray<float> means;
    std::vector<double> plain;      // the values, from base 1

    MeansFixture(const std::string& text, double (*value)(int))
        : read(&DetectTesting::AddRead(*contig, text, 0))
    {
        for (auto* array : {&values, &means})
            array->Reset(1, read->length);
        letters.Reset(1, read->length);
        for (int k = 1; k <= read->length; ++k) {
            letters[k] = text[k - 1];
            values[k] = static_cast<float>(value(k));
            plain.push_back(values[k]);
        }
    }
    void Compute(int count) { read->ComputeSameBaseMeans(means, values, letters, 'A', count); }
};

TEST(SameBaseMeans, AverageTheNearestPositionsOfTheLetterOnEachSide)
{
    // Values in quarters, so every sum is exact and the running sum must give
    // exactly the means of the definition.
    const std::string letters = "ACAAGTAACAAAGTCAAAATAGAACA";
    MeansFixture f(letters, [](int k) { return (k * 7 % 11) * 0.25; });
    for (int count : {1, 3, 5}) {
        SCOPED_TRACE(count);
        f.Compute(count);
        const std::vector<float> expected = NearestMeans(f.plain, letters, 'A', count);
        for (int k = 1; k <= f.read->length; ++k)
            EXPECT_EQ(f.means[k], expected[k - 1]) << "base " << k;
    }
}

TEST(SameBaseMeans, FallBackToThePlainMeanWhenTheLetterIsRareAfterTheFirstBase)
{
    // Five A's in all, but only four after base 1: the plain mean of every value.
    MeansFixture f("AACCACCACA", [](int k) { return static_cast<double>(k); });
    f.Compute(5);
    for (int k = 1; k <= f.read->length; ++k)
        EXPECT_EQ(f.means[k], 5.5f);
    // Four after base 1 are enough for four.
    f.Compute(4);
    EXPECT_EQ(f.means[1], static_cast<float>((2 + 5 + 8 + 10) / 4.0));
}

// ---- Peak choice, flags and letters ----

// Channel amplitudes of one base, in the order A, C, G, T.
struct Channels {
    int a, c, g, t;
};

void SetChannels(Sequence& read, int k, Channels ch)
{
    read.ampA[k] = ch.a;
    read.ampC[k] = ch.c;
    read.ampG[k] = ch.g;
    read.ampT[k] = ch.t;
    const int amps[4] = {ch.a, ch.c, ch.g, ch.t};
    const std::string letters = "ACGT";
    const std::size_t i = letters.find(read.base[k]);
    read.baseAmp[k] = i == std::string::npos ? 0 : amps[i];
}

struct PeakCase {
    const char* what;
    char consensus;     // the consensus letter at the base
    char primary;       // the read's call
    char secondary;     // the .poly secondary ('N' for none)
    int secondAmp;      // its amplitude as loaded
    float ratio;        // ampRatio as loaded
    Channels channels;
    // Expected after NormalizePeaks.
    char base, secondBase;
    int baseAmp, expectedSecondAmp, flags;
    float expectedRatio;
};

const PeakCase kPeakCases[] = {
    {"a secondary of 300 is kept", 'A', 'A', 'N', 0, 0.0f, {1000, 300, 0, 0}, 'A', 'C', 1000, 300, 2 | 1, 0.0f},
    {"a secondary of 299 is dropped", 'A', 'A', 'N', 0, 0.0f, {1000, 299, 0, 0}, 'A', 'N', 1000, 0, 1, 0.0f},
    {"a .poly secondary is not searched again", 'A', 'A', 'G', 400, 0.2f, {1000, 900, 400, 0}, 'A', 'G', 1000, 400, 2 | 1, 0.2f},
    {"an 'N' call takes the strongest channel, the next one as secondary", 'N', 'N', 'N', 0, 0.0f,
     {0, 0, 800, 500}, 'N', 'T', 800, 500, 2, 0.0f},
    {"an 'N' call without any channel stays bare", 'N', 'N', 'N', 0, 0.0f, {0, 0, 0, 0}, 'N', 'N', 0, 0, 0, 0.0f},
    {"a strong consensus channel replaces the call", 'C', 'A', 'N', 0, 0.25f, {1000, 300, 0, 0}, 'C', 'A', 300, 1000, 6, 4.0f},
    {"a replaced call with no area ratio gets the ratio 1e6", 'C', 'A', 'N', 0, 0.0f, {1000, 5000, 0, 0},
     'C', 'A', 5000, 1000, 6, 1e6f},
    {"a consensus channel of 299 only drops the secondary", 'C', 'A', 'G', 400, 0.2f, {1000, 299, 400, 0}, 'A', 'N', 1000, 0, 8 | 1, 0.2f},
    {"a clean base needs twice the secondary below the primary", 'A', 'A', 'N', 0, 0.0f, {800, 0, 400, 0}, 'A', 'G', 800, 400, 2, 0.0f},
    {"a clean base needs an area ratio below 0.5", 'A', 'A', 'G', 350, 0.5f, {1000, 0, 350, 0}, 'A', 'G', 1000, 350, 2, 0.5f},
};

TEST(NormalizePeaks, ChoosesPeaksAndSetsFlags)
{
    Options options = ConfigTesting::StartUpOptions();
    // Every case at base 2 of its own three-base read; the neighbours show
    // only their own channel, so the neighbour test leaves the case alone.
    for (const PeakCase& c : kPeakCases) {
        SCOPED_TRACE(c.what);
        const std::string consensus = std::string("T") + c.consensus + "T";
        auto contig = DetectTesting::MakeContig(consensus, &options);
        Sequence& read = DetectTesting::AddRead(*contig, std::string("T") + c.primary + "T", 0);
        SetChannels(read, 1, {0, 0, 0, 1000});
        SetChannels(read, 3, {0, 0, 0, 1000});
        read.secondBase[2] = c.secondary;
        read.secondAmp[2] = c.secondAmp;
        read.ampRatio[2] = c.ratio;
        SetChannels(read, 2, c.channels);
        read.NormalizePeaks();
        EXPECT_EQ(read.base[2], c.base);
        EXPECT_EQ(read.secondBase[2], c.secondBase);
        EXPECT_EQ(read.baseAmp[2], c.baseAmp);
        EXPECT_EQ(read.secondAmp[2], c.expectedSecondAmp);
        EXPECT_EQ(read.flags[2], c.flags);
        EXPECT_EQ(read.ampRatio[2], c.expectedRatio);
    }
}

TEST(NormalizePeaks, RejectsASecondaryThatIsTheNeighboursSpillOver)
{
    Options options = ConfigTesting::StartUpOptions();
    struct Case {
        const char* what;
        std::string bases;
        char consensus;     // the consensus letter at base 2
        int left, right;    // the secondary's channel at the neighbours
        char secondBase;
        int flags;
    };
    // Base 2 is an A of amplitude 1000 with a secondary of amplitude 400: a
    // G from the .poly file, or (consensus C) the read's own A behind the C.
    const Case cases[] = {
        {"both neighbours show more than half of it", "TAT", 'A', 201, 250, 'g', 16 | 1},
        {"one neighbour shows half of it exactly", "TAT", 'A', 200, 250, 'G', 2 | 1},
        {"a neighbour called as that letter shields it", "GAT", 'A', 900, 900, 'G', 2 | 1},
        {"a replaced base keeps its flag 4", "TAT", 'C', 900, 900, 'a', 4 | 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto contig = DetectTesting::MakeContig(std::string(1, c.bases[0]) + c.consensus + "T", &options);
        Sequence& read = DetectTesting::AddRead(*contig, c.bases, 0);
        const bool replaced = c.consensus == 'C';
        for (int k : {1, 3}) {
            Channels ch{0, 0, 0, 1000};
            if (read.base[k] == 'G')
                ch.t = 0;
            (replaced ? ch.a : ch.g) = k == 1 ? c.left : c.right;
            if (read.base[k] == 'G')
                ch.g = 1000;
            SetChannels(read, k, ch);
        }
        if (replaced) {
            SetChannels(read, 2, {400, 1000, 0, 0});
        } else {
            read.secondBase[2] = 'G';
            read.secondAmp[2] = 400;
            SetChannels(read, 2, {1000, 0, 400, 0});
        }
        read.NormalizePeaks();
        EXPECT_EQ(read.secondBase[2], c.secondBase);
        EXPECT_EQ(read.flags[2], c.flags);
        EXPECT_EQ(read.secondAmp[2], c.secondBase == 'G' ? 400 : 0);
    }
}

// ---- Log amplitudes and their normalisation ----

TEST(NormalizePeaks, SetsEachPrimaryAgainstNearbyPrimariesOfItsLetter)
{
    Options options = ConfigTesting::StartUpOptions();
    // Two A's (too few for a same-letter mean: the plain mean of all primary
    // log amplitudes) and eight C's (each against the mean of its letter).
    const std::string bases = "AACCCCCCCC";
    auto contig = DetectTesting::MakeContig(bases, &options);
    Sequence& read = DetectTesting::AddRead(*contig, bases, 0);
    for (int k = 1; k <= read.length; ++k)
        SetChannels(read, k, bases[k - 1] == 'A' ? Channels{100, 0, 0, 0} : Channels{0, 1000, 0, 0});
    read.NormalizePeaks();

    const float logA = static_cast<float>(std::log(101.0));
    const float logC = static_cast<float>(std::log(1001.0));
    double all = 0.0;
    for (int k = 1; k <= read.length; ++k)
        all += k <= 2 ? logA : logC;
    const float meanAll = static_cast<float>(all / read.length);
    for (int k = 1; k <= read.length; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read.logBase[k], k <= 2 ? logA - meanAll : 0.0f);
        // No secondaries anywhere: against the secondaries' plain mean, 0.
        EXPECT_EQ(read.logBaseCopy[k], k <= 2 ? logA : logC);
        EXPECT_EQ(read.logSecond[k], 0.0f);
        EXPECT_EQ(read.flags[k], 1);
    }
}

TEST(NormalizePeaks, SetsEachKeptSecondaryAgainstItsContextClass)
{
    Options options = ConfigTesting::StartUpOptions();
    // Secondary G's: two with neither neighbour a G (amplitude 400 and 800),
    // two with a G on the left (600, 1200). Within each class the normalised
    // secondaries must sum to zero; a single mean over all would not.
    const std::string bases = "TATGATTATGATT";
    auto contig = DetectTesting::MakeContig(bases, &options);
    Sequence& read = DetectTesting::AddRead(*contig, bases, 0);
    for (int k = 1; k <= read.length; ++k)
        SetChannels(read, k, bases[k - 1] == 'T' ? Channels{0, 0, 0, 3000}
                             : bases[k - 1] == 'G' ? Channels{0, 0, 3000, 0} : Channels{3000, 0, 0, 0});
    const int seconds[][2] = {{2, 400}, {5, 600}, {8, 800}, {11, 1200}};
    for (const auto& s : seconds) {
        read.secondBase[s[0]] = 'G';
        read.secondAmp[s[0]] = s[1];
        read.ampG[s[0]] = s[1];
    }
    read.NormalizePeaks();
    for (const auto& s : seconds)
        ASSERT_EQ(read.flags[s[0]] & 2, 2) << s[0];
    EXPECT_NEAR(read.logSecond[2] + read.logSecond[8], 0.0, 1e-6);
    EXPECT_NEAR(read.logSecond[5] + read.logSecond[11], 0.0, 1e-6);
    EXPECT_GT(std::fabs(read.logSecond[2] + read.logSecond[5]), 0.1);
}

TEST(NormalizePeaks, AddsCleanAgreeingBasesToTheirStrandsSums)
{
    Options options = ConfigTesting::StartUpOptions();
    const std::string consensus = "ACGTACGTAC";
    for (bool complemented : {false, true}) {
        SCOPED_TRACE(complemented);
        auto contig = DetectTesting::MakeContig(consensus, &options);
        // Aligned 2..7; base 3 (aligned 4) differs from the consensus T with a
        // weak T channel; base 5 (aligned 6) has a clean kept secondary.
        Sequence& read = DetectTesting::AddRead(*contig, "GTTCGT", 2, complemented);
        const int amps[] = {500, 900, 700, 1100, 2000, 1300};
        for (int k = 1; k <= read.length; ++k) {
            Channels ch{0, 0, 0, 0};
            (read.base[k] == 'A' ? ch.a : read.base[k] == 'C' ? ch.c : read.base[k] == 'G' ? ch.g : ch.t) =
                amps[k - 1];
            SetChannels(read, k, ch);
        }
        read.ampA[3] = 100;
        read.secondBase[5] = 'T';
        read.secondAmp[5] = 600;
        read.ampT[5] = 600;
        read.ampRatio[5] = 0.3f;
        read.NormalizePeaks();

        const int sums = complemented ? 2 : 0;
        const int counts = complemented ? 6 : 4;
        EXPECT_EQ(read.strandSums[0], &contig->strandStats[sums]);
        EXPECT_EQ(read.strandSums[1], &contig->strandStats[sums + 1]);
        const std::vector<double> primaryCount = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0};
        const std::vector<double> secondaryCount = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        EXPECT_EQ(contig->strandStats[counts], primaryCount);
        EXPECT_EQ(contig->strandStats[counts + 1], secondaryCount);
        for (int k : {1, 2, 4, 5, 6})
            EXPECT_EQ(contig->strandStats[sums][k + 1], read.logBase[k]) << k;
        EXPECT_EQ(contig->strandStats[sums + 1][6], read.logSecond[5]);
        // The other strand's vectors stay untouched.
        for (int other : {2 - sums, 2 - sums + 1, 10 - counts, 10 - counts + 1})
            EXPECT_EQ(contig->strandStats[other], std::vector<double>(10, 0.0)) << other;
    }
}

TEST(NormalizePeaks, LeavesAnUnusableReadAlone)
{
    Options options = ConfigTesting::StartUpOptions();
    auto contig = DetectTesting::MakeContig("ACGT", &options);
    Sequence& read = DetectTesting::AddRead(*contig, "ACGT", 0);
    SetChannels(read, 2, {0, 1000, 500, 0});
    read.usable = false;
    read.NormalizePeaks();
    read.EstimateResidualVariance();
    EXPECT_EQ(read.secondBase[2], 'N');
    EXPECT_EQ(read.flags[2], 0);
    EXPECT_EQ(read.logBase[2], 0.0f);
    EXPECT_EQ(read.strandSums[0], nullptr);
}

// ---- Residuals and local mean squares ----

TEST(ResidualVariance, SubtractsTheStrandMeansWhereTheyAreKnown)
{
    Options options = ConfigTesting::StartUpOptions();
    for (bool complemented : {false, true}) {
        SCOPED_TRACE(complemented);
        auto contig = DetectTesting::MakeContig("ACGTA", &options);
        Sequence& read = DetectTesting::AddRead(*contig, "ACGTA", 0, complemented);
        const int means = complemented ? 10 : 8;
        contig->strandStats[means] = {0.5, 0.0, 0.25, 0.25, 0.5};
        contig->strandStats[means + 1] = {0.125, 0.125, 0.125, 0.125, 0.125};
        for (int k = 1; k <= 5; ++k)
            read.logBase[k] = read.logSecond[k] = read.logSecondCopy[k] = 1.0f;
        read.flags[3] = 2;  // a kept secondary
        read.clipEnd = 4;   // base 5 lies outside the clip
        read.EstimateResidualVariance();
        EXPECT_EQ(read.strandSums[0], &contig->strandStats[means]);
        EXPECT_EQ(read.strandSums[1], &contig->strandStats[means + 1]);
        const float base[] = {0.5f, 1.0f, 0.75f, 0.75f, 1.0f};
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(read.logBase[k], base[k - 1]) << k;
            EXPECT_EQ(read.logSecond[k], k == 3 ? 0.875f : 1.0f) << k;
            EXPECT_EQ(read.logSecondCopy[k], k == 3 ? 0.75f : 1.0f) << k;
        }
    }
}

TEST(ResidualVariance, ScansAtMostTwelveNeighboursAndStopsAfterFiveCleanOnes)
{
    Options options = ConfigTesting::StartUpOptions();
    const int n = 40;
    struct Case {
        const char* what;
        int cleanEvery;     // every i-th base is clean (0: none)
        std::vector<std::pair<int, double>> expected;  // base, residualSecond
    };
    // Every base has a secondary of log amplitude 1 and a primary of 0, and
    // the clip holds no base with flag 2 or 16: the global values are 0, so
    // residualSecond[k] = examined / (10 + examined).
    const Case cases[] = {
        {"no clean base: twelve on each side; base n is never a right-hand one",
         0, {{1, 12.0 / 22}, {2, 13.0 / 23}, {20, 24.0 / 34}, {n - 2, 13.0 / 23}, {n - 1, 12.0 / 22}, {n, 12.0 / 22}}},
        {"every base clean: five on each side", 1, {{20, 10.0 / 20}, {1, 5.0 / 15}}},
        {"every second base clean: up to the fifth clean one", 2, {{20, 20.0 / 30}, {21, 18.0 / 28}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto contig = DetectTesting::MakeContig(std::string(n, 'A'), &options);
        Sequence& read = DetectTesting::AddRead(*contig, std::string(n, 'A'), 0);
        for (int k = 1; k <= n; ++k) {
            read.secondAmp[k] = 400;
            read.logSecond[k] = 1.0f;
            read.flags[k] = c.cleanEvery != 0 && k % c.cleanEvery == 0 ? 1 : 0;
        }
        read.EstimateResidualVariance();
        for (const auto& e : c.expected)
            EXPECT_EQ(read.residualSecond[e.first], static_cast<float>(e.second)) << "base " << e.first;
    }
}

TEST(ResidualVariance, WeighsTheClipsMeanSquareAsTenObservations)
{
    Options options = ConfigTesting::StartUpOptions();
    const int n = 30;
    auto contig = DetectTesting::MakeContig(std::string(n, 'A'), &options);
    Sequence& read = DetectTesting::AddRead(*contig, std::string(n, 'A'), 0);
    // All clean. Odd bases (log amplitude 1, secondary 2, primary above
    // ln 0.75) carry flag 2 and count for the global values; even bases
    // (primary 3, secondary 5 behind a primary below ln 0.75) do not.
    for (int k = 1; k <= n; ++k) {
        const bool odd = k % 2 == 1;
        read.flags[k] = odd ? 1 | 2 : 1;
        read.logBase[k] = odd ? 1.0f : -0.5f;
        read.logSecond[k] = odd ? 2.0f : 5.0f;
        read.secondAmp[k] = 400;
    }
    read.EstimateResidualVariance();
    // Base 15: five clean neighbours on each side: 14, 13, 12, 11, 10 and
    // 16 .. 20, six even and four odd; the global means are 1 and 4.
    EXPECT_EQ(read.residualBase[15], static_cast<float>((10 * 1.0 + 4 * 1.0 + 6 * 0.25) / 20));
    EXPECT_EQ(read.residualSecond[15], static_cast<float>((10 * 4.0 + 4 * 4.0) / 14));
}

}  // namespace
