// The read data setters: padded bases and their map, the quality clip, the
// per-base arrays, PHD qualities and the second-peak window of the .poly data.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Options.h"
#include "PhdBase.h"
#include "PolyRecord.h"
#include "Sequence.h"

namespace {

using Tervalion::Options;
using Tervalion::PhdBase;
using Tervalion::PolyRecord;
using Tervalion::Sequence;
using Tervalion::String;

std::vector<int> Map(const Sequence& read)
{
    return std::vector<int>(read.paddedToUnpadded.get(), read.paddedToUnpadded.get() + read.paddedLength);
}

std::string Bases(const Sequence& read)
{
    std::string text;
    for (int k = 1; k <= read.length; ++k)
        text.push_back(read.base[k]);
    return text;
}

PhdBase Phd(char base, int quality, int peak)
{
    PhdBase phd;
    phd.base = base;
    phd.quality = quality;
    phd.peak = peak;
    return phd;
}

PolyRecord Second(char base, int peak, float area, float secondArea)
{
    PolyRecord poly;
    poly.secondBase = base;
    poly.secondPeak = peak;
    poly.area = area;
    poly.secondArea = secondArea;
    poly.ampA = 100;
    poly.ampC = 200;
    poly.ampG = 300;
    poly.ampT = 400;
    return poly;
}

class ReadDataSettersTest : public ::testing::Test {
protected:
    // A read with its padded bases, arrays and, when peaks are given, PHD
    // bases with those peaks (read order, letters from its own bases).
    Sequence& Loaded(const char* padded, std::vector<int> peaks = {}, bool complemented = false)
    {
        read.complemented = complemented;
        read.SetPaddedBases(String(padded));
        read.AllocateBaseArrays();
        for (int i = 1; i <= static_cast<int>(peaks.size()); ++i)
            read.SetPhdBase(i, Phd('A', 30, peaks[static_cast<std::size_t>(i - 1)]));
        return read;
    }

    Options options;
    Sequence read{&options};
};

TEST_F(ReadDataSettersTest, PaddedBasesGiveTheMapTheBasesAndAFirstClip)
{
    Sequence& r = Loaded("a*c-g");
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.paddedLength, 5);
    EXPECT_EQ(Map(r), (std::vector<int>{1, -1, 2, 3, 4}));
    EXPECT_EQ(Bases(r), "ACNG");
    EXPECT_EQ(r.clipStart, 0);
    EXPECT_EQ(r.clipEnd, 3);

    Loaded("**AC*");
    EXPECT_EQ(Map(read), (std::vector<int>{0, 0, 1, 2, -2}));

    Loaded("");
    EXPECT_EQ(read.length, 0);
    EXPECT_EQ(read.paddedLength, 0);
}

TEST_F(ReadDataSettersTest, AmbiguityCodesAreKeptBesideTheirNBases)
{
    // Every call but A, C, G or T stays 'N' in the bases; those of two or
    // three bases (in either case) are kept apart from N, X and the like.
    Sequence& r = Loaded("AR*ymNXkB-VdhSwTG");
    EXPECT_EQ(Bases(r), "ANNNNNNNNNNNNNTG");
    EXPECT_EQ(r.ambiguityCodes, (std::vector<int>{2, 3, 4, 7, 8, 10, 11, 12, 13, 14}));
    for (int k = 1; k <= r.length; ++k)
        EXPECT_EQ(r.IsAmbiguityCode(k), k != 1 && k != 5 && k != 6 && k != 9 && k < 15) << k;
    // A reload starts afresh.
    Loaded("ACGT");
    EXPECT_TRUE(read.ambiguityCodes.empty());
}

TEST_F(ReadDataSettersTest, QualityClipFromPaddedPositions)
{
    // "*AC*GT*" maps to 0, 1, 2, -2, 3, 4, -4: n = 4, L = 7.
    struct Case {
        int start, end;
        int clipStart, clipEnd;
        bool usable;
    };
    const Case cases[] = {
        {2, 6, 1, 4, true},     // bases 1 to 4
        {4, 7, 2, 4, true},     // a start on a pad: the base before; an end on the last pad: base 5, lowered to n
        {1, 4, 1, 3, true},     // a start on the pad before the first base: base 1; an end on a pad: the base after
        {3, 3, 2, 2, true},
        {-1, -1, 1, 3, true},   // both negative: 1 to n - 1
        {-5, -2, 1, 3, true},
        {0, 5, 0, 0, false},    // anything else outside 1..L: no usable range (clipStart kept)
        {2, 8, 0, 0, false},
        {-1, 5, 0, 0, false},
        {3, -1, 0, 0, false},
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Sequence r(&options);
        r.SetPaddedBases(String("*AC*GT*"));
        r.SetQualityClip(c.start, c.end);
        EXPECT_EQ(r.clipStart, c.clipStart) << c.start << " " << c.end;
        EXPECT_EQ(r.clipEnd, c.clipEnd) << c.start << " " << c.end;
        EXPECT_EQ(r.usable, c.usable) << c.start << " " << c.end;
    }
}

TEST_F(ReadDataSettersTest, ArraysAreZeroFilledWithFramingPeaks)
{
    Sequence& r = Loaded("ACG*T");
    ASSERT_EQ(r.length, 4);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(r.secondBase[i], '\0');
        EXPECT_EQ(r.ampA[i], 0);
        EXPECT_EQ(r.callType[i], 0);
        EXPECT_EQ(r.ampRatio[i], 0.0f);
    }
    EXPECT_EQ(r.ampT.data.size(), 4u);
    EXPECT_EQ(r.ampT.lowerBound, 1);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(r.quality[i], 0);
        EXPECT_EQ(r.phdBase[i], '\0');
        EXPECT_EQ(r.phdQuality[i], 0);
        EXPECT_EQ(r.rawSecondBase[i], '\0');
    }
    EXPECT_EQ(r.phdPeak[0], 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(r.phdPeak[i], 0);
    EXPECT_EQ(r.phdPeak[5], INT_MAX);
}

TEST_F(ReadDataSettersTest, PhdQualitiesAreCappedForTheAnalysisOnly)
{
    struct Case {
        int quality;
        int capped;
        int kept;
    };
    // Values beyond a signed byte are held at its ends instead of wrapping.
    const Case cases[] = {{59, 59, 59}, {60, 59, 60}, {90, 59, 90}, {91, 0, 91},
                          {0, 0, 0},    {-5, -5, -5}, {200, 0, 127}, {-200, -128, -128}};
    for (const Case& c : cases) {
        Sequence& r = Loaded("ACGT");
        r.SetPhdBase(2, Phd('c', c.quality, 77));
        EXPECT_EQ(r.quality[2], c.capped) << c.quality;
        EXPECT_EQ(r.phdQuality[2], c.kept) << c.quality;
        EXPECT_EQ(r.phdBase[2], 'c');
        EXPECT_EQ(r.phdPeak[2], 77);
    }

    // A complemented read: PHD line 1 is the last base in contig orientation.
    Sequence& r = Loaded("ACGT", {}, true);
    r.SetPhdBase(1, Phd('A', 33, 10));
    EXPECT_EQ(r.quality[4], 33);
    EXPECT_EQ(r.quality[1], 0);
    EXPECT_EQ(r.phdQuality[1], 33);
    EXPECT_EQ(r.phdPeak[1], 10);
}

TEST_F(ReadDataSettersTest, SecondPeakWindowBetweenTheNeighbourMidpoints)
{
    // Peaks 10, 20, 30 (read order): the second peak of base 2 survives
    // when 2 * P2 - 20 lies strictly between 10 and 30, i.e. 15 < P2 < 25.
    struct Case {
        int index;
        char second;
        int peak;
        char stored;
    };
    const Case cases[] = {
        {2, 'T', 16, 'T'}, {2, 'T', 24, 'T'}, {2, 'T', 15, 'N'}, {2, 'T', 25, 'N'},
        {2, 'C', 20, 'N'},  // the called base itself
        {1, 'G', 6, 'G'},   // first base: 0 is the previous peak
        {1, 'G', 5, 'N'},
        {3, 'T', 1000000, 'T'},     // last base: INT_MAX is the next peak
    };
    for (const Case& c : cases) {
        Sequence& r = Loaded("ACG", {10, 20, 30});
        r.SetPolyData(c.index, Second(c.second, c.peak, 50.0f, 10.0f));
        EXPECT_EQ(r.secondBase[c.index], c.stored) << c.index << c.second << c.peak;
        EXPECT_EQ(r.rawSecondBase[c.index], c.stored);
        EXPECT_FLOAT_EQ(r.ampRatio[c.index], c.stored == 'N' ? 0.0f : 0.2f);
    }
}

TEST_F(ReadDataSettersTest, FirstAndLastBasesUseTheFramingPeaks)
{
    // First base at peak 10: 2 * P2 - 10 must exceed 0, so P2 = 5 fails and 6 passes.
    Sequence& r = Loaded("AC", {10, 20});
    r.SetPolyData(1, Second('G', 5, 1.0f, 1.0f));
    EXPECT_EQ(r.secondBase[1], 'N');
    r.SetPolyData(1, Second('G', 6, 1.0f, 1.0f));
    EXPECT_EQ(r.secondBase[1], 'G');
    // Last base: only 2 * P2 - P >= INT_MAX fails; computed in 64 bits, it never wraps.
    r.SetPolyData(2, Second('G', INT_MAX / 2 + 10, 1.0f, 1.0f));
    EXPECT_EQ(r.secondBase[2], 'G');
    r.SetPolyData(2, Second('G', INT_MAX, 1.0f, 1.0f));
    EXPECT_EQ(r.secondBase[2], 'N');
}

TEST_F(ReadDataSettersTest, ComplementedReadsTestTheirPeaksInTraceOrder)
{
    // Unpadded index 1 of a complemented read of 3 bases is read position 3.
    Sequence& r = Loaded("ACG", {10, 20, 30}, true);
    r.SetPolyData(1, Second('T', 29, 1.0f, 1.0f));    // 2 * 29 - 30 = 28 lies between 20 and INT_MAX
    EXPECT_EQ(r.secondBase[1], 'T');
    r.SetPolyData(3, Second('T', 5, 1.0f, 1.0f));     // read position 1: 2 * 5 - 10 = 0 is not above 0
    EXPECT_EQ(r.secondBase[3], 'N');
}

TEST_F(ReadDataSettersTest, AmplitudesOfTheCalledAndTheSecondBase)
{
    Sequence& r = Loaded("ANx", {10, 20, 30});
    r.SetPolyData(1, Second('G', 10, 40.0f, 30.0f));
    EXPECT_EQ(r.ampA[1], 100);
    EXPECT_EQ(r.ampT[1], 400);
    EXPECT_EQ(r.baseAmp[1], 100);
    EXPECT_EQ(r.secondAmp[1], 300);
    EXPECT_FLOAT_EQ(r.ampRatio[1], 0.75f);

    // A called N keeps a believed second base and its ratio, but no amplitudes.
    r.SetPolyData(2, Second('C', 20, 40.0f, 10.0f));
    EXPECT_EQ(r.secondBase[2], 'C');
    EXPECT_FLOAT_EQ(r.ampRatio[2], 0.25f);
    EXPECT_EQ(r.baseAmp[2], 0);
    EXPECT_EQ(r.secondAmp[2], 0);

    // A primary area of 0 gives no ratio.
    r.SetPolyData(3, Second('C', 30, 0.0f, 10.0f));
    EXPECT_EQ(r.ampRatio[3], 0.0f);

    // The default record: no second base, nothing measured.
    r.SetPolyData(1, PolyRecord());
    EXPECT_EQ(r.secondBase[1], 'N');
    EXPECT_EQ(r.ampA[1], 0);
    EXPECT_EQ(r.baseAmp[1], 0);
    EXPECT_EQ(r.secondAmp[1], 0);
    EXPECT_EQ(r.ampRatio[1], 0.0f);
}

}  // namespace
