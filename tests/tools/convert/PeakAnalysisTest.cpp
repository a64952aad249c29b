#include "PeakAnalysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Corvane::PeakAnalysis;

namespace {

enum { A = 0, C = 1, G = 2, T = 3 };

// A trace built sample by sample, with its calls.
struct TraceFixture {
    explicit TraceFixture(std::uint32_t sampleCount)
        : channels(4, std::vector<std::uint16_t>(sampleCount, 0)) {}

    std::uint32_t SampleCount() const { return static_cast<std::uint32_t>(channels[0].size()); }

    // Writes values into one channel from sample first on.
    void Set(int channel, long first, const std::vector<std::uint16_t>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            channels[channel][first + i] = values[i];
        }
    }
    void Fill(int channel, std::uint16_t value) {
        channels[channel].assign(channels[channel].size(), value);
    }
    void Call(char letter, long peak) {
        letters.push_back(letter);
        peaks.push_back(peak);
    }

    PeakAnalysis Analyse() {
        std::uint16_t* data[4] = {channels[0].data(), channels[1].data(), channels[2].data(),
                                  channels[3].data()};
        std::vector<long> allPeaks = peaks;
        allPeaks.push_back(SampleCount());
        return PeakAnalysis(data, SampleCount(), letters.data(), allPeaks.data(), letters.size());
    }

    std::vector<std::vector<std::uint16_t>> channels;
    std::string letters;
    std::vector<long> peaks;
};

// The hand-computed case: one A peak of 16320, 32640, 16320 around the call.
TEST(PeakAnalysisTest, SinglePeakInTheWindowGivesTheHandComputedLine) {
    TraceFixture trace(3000);
    trace.Set(A, 1999, {16320, 32640, 16320});
    trace.Call('A', 2000);
    const PeakAnalysis result = trace.Analyse();

    // Stretched by 2, the only summed peak goes to A: no equalisation.
    EXPECT_EQ(trace.channels[A][2000], 65280);
    EXPECT_EQ(trace.channels[A][1999], 32640);
    EXPECT_EQ(result.Average(A), 65280);
    EXPECT_EQ(result.Average(C), 0);
    EXPECT_EQ(result.Position(A, 0), 2000);
    EXPECT_EQ(result.Height(A, 0), 65280);
    // Run sum 130560, one call: 65280 * 130560 / 65280 * 2^-14 * 65280.
    EXPECT_EQ(result.CalledArea(0), 520200);
    EXPECT_EQ(result.SecondLetter(0), 'N');
    EXPECT_EQ(result.SecondPosition(0), 0);
    EXPECT_EQ(result.SecondArea(0), 0);
    for (int k : {C, G, T}) {
        EXPECT_EQ(result.Height(k, 0), 0);
        EXPECT_EQ(result.Position(k, 0), 0);
        EXPECT_EQ(result.Area(k, 0), 0);
    }
}

TEST(PeakAnalysisTest, ShortTraceHasNoAreasButHeightsAndSecondBase) {
    TraceFixture trace(1501);
    trace.Set(A, 699, {16320, 32640, 16320});
    trace.Set(G, 699, {8000, 16000, 8000});
    trace.Call('A', 700);
    const PeakAnalysis result = trace.Analyse();

    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(result.Average(k), 0);
        EXPECT_EQ(result.Area(k, 0), 0);
    }
    EXPECT_EQ(result.Height(A, 0), 65280);
    EXPECT_EQ(result.Height(G, 0), 32000);
    EXPECT_EQ(result.SecondLetter(0), 'G');
    EXPECT_EQ(result.SecondPosition(0), 700);
    EXPECT_EQ(result.SecondArea(0), 0);
}

// The window of summed-trace peaks is samples 1500 to 2498 (neighbours 1499 to 2499).
TEST(PeakAnalysisTest, WindowBoundsOfTheSummedTracePeaks) {
    struct Case {
        std::uint32_t sampleCount;
        long peak;
        std::int32_t average;
    };
    const Case cases[] = {
        {1502, 1500, 1000},   // the first sample that can count
        {1502, 1499, 0},      // before the window
        {3000, 2498, 1000},   // the last sample that can count
        {3000, 2499, 0},      // its right neighbour lies outside the sum
        {2400, 2398, 1000},   // short trace: the window ends at the trace end
        {2400, 2399, 0},
    };
    for (const Case& c : cases) {
        TraceFixture trace(c.sampleCount);
        trace.Set(T, 10, {65280});   // fixes the scale at 1, outside the window
        trace.Set(C, c.peak, {1000});
        trace.Call('C', c.peak);
        const PeakAnalysis result = trace.Analyse();
        EXPECT_EQ(result.Average(C), c.average) << c.sampleCount << " " << c.peak;
        EXPECT_EQ(result.Average(T), 0);
    }
}

TEST(PeakAnalysisTest, OverallScaleStretchesTheLargestSampleTo65280) {
    struct Case {
        std::uint16_t top;
        std::uint16_t side;
        std::uint16_t scaledTop;
        std::uint16_t scaledSide;
    };
    const Case cases[] = {
        {32640, 1001, 65280, 2002},   // doubled
        {65280, 1001, 65280, 1001},   // unchanged
        {65535, 1001, 65280, 997},    // shrunk, truncated: 65280/65535*1001 = 997.1
        {0, 0, 0, 0},                 // an all-zero trace stays zero
    };
    for (const Case& c : cases) {
        TraceFixture trace(1000);
        trace.Set(G, 499, {c.side, c.top, c.side});
        trace.Set(T, 800, {c.side});
        trace.Call('G', 500);
        const PeakAnalysis result = trace.Analyse();
        EXPECT_EQ(trace.channels[G][500], c.scaledTop) << c.top;
        EXPECT_EQ(trace.channels[T][800], c.scaledSide) << c.top;
        EXPECT_EQ(result.Height(G, 0), c.scaledTop) << c.top;
        EXPECT_EQ(result.Position(G, 0), 500);
    }
}

// A channel's peak needs 2m - l - r > 3 against its neighbours.
TEST(PeakAnalysisTest, CandidatePeakTest) {
    struct Case {
        std::vector<std::uint16_t> background;   // before, at, after sample 300
        std::uint16_t middle;
        long position;
        std::int32_t height;
    };
    const Case cases[] = {
        {{100, 100}, 102, 300, 102},   // 204 - 200 = 4
        {{100, 100}, 101, 0, 0},       // 202 - 200 = 2: no peak anywhere
        {{100, 101}, 102, 0, 0},       // 204 - 201 = 3 is not enough
        {{10, 5}, 10, 300, 10},        // a shoulder: 20 - 10 - 5 = 5
    };
    for (const Case& c : cases) {
        TraceFixture trace(1000);
        for (long i = 0; i < 1000; ++i) {
            trace.channels[A][i] = i < 300 ? c.background[0] : c.background[1];
        }
        trace.channels[A][300] = c.middle;
        trace.Set(T, 1, {65280});
        trace.Call('C', 300);   // not A, so A has no fallback to the call's position
        const PeakAnalysis result = trace.Analyse();
        EXPECT_EQ(result.Position(A, 0), c.position) << c.middle;
        EXPECT_EQ(result.Height(A, 0), c.height) << c.middle;
    }
}

TEST(PeakAnalysisTest, EarliestOfEqualPeaksInTheStretchWins) {
    TraceFixture trace(1000);
    trace.Set(T, 1, {65280});
    trace.Set(A, 100, {0, 500, 0, 0, 500, 0, 0, 400, 0});
    trace.Call('A', 104);
    const PeakAnalysis result = trace.Analyse();
    EXPECT_EQ(result.Position(A, 0), 101);
    EXPECT_EQ(result.Height(A, 0), 500);
}

// Peak positions out of order give calls whose stretches overlap and span half
// of a long trace each; every call still finds the first of the highest
// candidates in its own stretch, and the many calls do not rescan the trace.
TEST(PeakAnalysisTest, OverlappingStretchesOfCallsOutOfOrder) {
    const long samples = 1000000;
    TraceFixture trace(samples);
    trace.Set(A, 400000, {500});
    trace.Set(A, 450000, {500});   // equal to the one before: not taken
    trace.Set(A, 700000, {640});
    for (int b = 0; b < 300000; ++b) {
        trace.Call('C', b % 3 == 0 ? 0 : samples - 1);
    }
    const PeakAnalysis result = trace.Analyse();
    // Call 0: 1..499998; calls 1, 4, ...: 500000..999998; the others: none.
    EXPECT_EQ(result.Position(A, 0), 400000);
    EXPECT_EQ(result.Height(A, 0), 51000);   // 500 stretched by 65280 / 640
    for (std::size_t b : {1, 4, 299998}) {
        EXPECT_EQ(result.Position(A, b), 700000) << b;
        EXPECT_EQ(result.Height(A, b), 65280) << b;
    }
    for (std::size_t b : {2, 3, 299999}) {
        EXPECT_EQ(result.Position(A, b), 0) << b;
        EXPECT_EQ(result.Height(A, b), 0) << b;
    }
}

// Stretches: s0 = p0 / 2, s_b = (p_{b-1} + p_b) / 2, e_b = (p_b + p_{b+1}) / 2;
// candidates lie strictly inside.
TEST(PeakAnalysisTest, StretchesOfTheCalls) {
    TraceFixture trace(1000);
    trace.Set(T, 1, {65280});
    trace.Set(A, 150, {700});   // the border (100 + 200) / 2: in neither stretch
    trace.Set(A, 50, {900});    // s0 = 100 / 2: outside call 0's candidates
    trace.Set(A, 60, {300});
    trace.Set(A, 170, {200});
    trace.Call('C', 100);
    trace.Call('C', 200);
    const PeakAnalysis result = trace.Analyse();
    EXPECT_EQ(result.Position(A, 0), 60);    // 51..149, 150 is the border
    EXPECT_EQ(result.Height(A, 0), 300);
    EXPECT_EQ(result.Position(A, 1), 170);   // 151..599
    EXPECT_EQ(result.Height(A, 1), 200);
}

TEST(PeakAnalysisTest, CalledChannelFallsBackToTheCallPosition) {
    TraceFixture trace(1000);
    trace.Set(T, 1, {65280});
    trace.Fill(C, 40);   // flat: no candidate, but a value at the call's position
    trace.Call('C', 500);
    trace.Call('G', 700);
    const PeakAnalysis result = trace.Analyse();
    EXPECT_EQ(result.Position(C, 0), 500);
    EXPECT_EQ(result.Height(C, 0), 40);
    EXPECT_EQ(result.Position(G, 1), 700);   // the fallback height may be 0
    EXPECT_EQ(result.Height(G, 1), 0);
    EXPECT_EQ(result.Position(C, 1), 0);     // not the called letter: no fallback
    EXPECT_EQ(result.Height(C, 1), 0);
    EXPECT_EQ(result.Position(A, 0), 0);
    EXPECT_EQ(result.Height(A, 0), 0);
}

TEST(PeakAnalysisTest, EqualisationScalesChannelsToTheSmallestAverage) {
    TraceFixture trace(4000);
    trace.Set(T, 100, {65280});   // outside the window: T counts no peak
    trace.Set(A, 1600, {20000});
    trace.Set(C, 1700, {10000});
    trace.Set(G, 1800, {40000});
    trace.Set(A, 3000, {1001});
    trace.Set(C, 3000, {1001});
    trace.Set(G, 3000, {1001});
    trace.Set(T, 3000, {1001});
    // A tie at a summed peak goes to the earlier channel.
    trace.Set(A, 1900, {20000});
    trace.Set(C, 1900, {20000});
    trace.Call('A', 1600);
    const PeakAnalysis result = trace.Analyse();

    EXPECT_EQ(result.Average(A), 20000);
    EXPECT_EQ(result.Average(C), 10000);
    EXPECT_EQ(result.Average(G), 40000);
    EXPECT_EQ(result.Average(T), 0);
    EXPECT_EQ(trace.channels[A][3000], 500);
    EXPECT_EQ(trace.channels[C][3000], 1001);
    EXPECT_EQ(trace.channels[G][3000], 250);
    EXPECT_EQ(trace.channels[T][3000], 1001);
    EXPECT_EQ(trace.channels[A][1600], 10000);
    EXPECT_EQ(trace.channels[G][1800], 10000);
    EXPECT_EQ(trace.channels[T][100], 65280);
    EXPECT_EQ(result.Height(A, 0), 10000);
}

// With an average of 16384 the area of a run is its sample sum, shared by
// the peak heights of the calls in it.
TEST(PeakAnalysisTest, RunAreaIsSharedBetweenItsCalls) {
    TraceFixture trace(4000);
    trace.Set(T, 100, {65280});
    trace.Set(A, 1600, {16384});
    trace.Set(A, 3000, {10, 50, 10, 30, 10});
    trace.Set(A, 3100, {10, 50, 10});
    trace.Call('A', 1600);
    trace.Call('A', 3001);
    trace.Call('A', 3003);
    trace.Call('A', 3101);
    const PeakAnalysis result = trace.Analyse();

    ASSERT_EQ(result.Average(A), 16384);
    EXPECT_EQ(result.Height(A, 1), 50);
    EXPECT_EQ(result.Height(A, 2), 30);
    EXPECT_EQ(result.CalledArea(0), 16384);
    EXPECT_EQ(result.CalledArea(1), 68);   // 1.375 * 50
    EXPECT_EQ(result.CalledArea(2), 41);   // 1.375 * 30
    EXPECT_EQ(result.CalledArea(3), 70);   // 1.4 * 50
    // T has no average: every T area is 0.
    for (std::size_t b = 0; b < 4; ++b) {
        EXPECT_EQ(result.Area(T, b), 0);
    }
}

// A call without a peak of the channel (position 0, height 0) and a call whose
// fallback position lies among zero samples get no area.
TEST(PeakAnalysisTest, CallsOutsideRunsGetNoArea) {
    TraceFixture trace(4000);
    trace.Set(T, 100, {65280});
    trace.Set(A, 1600, {16384});
    trace.Set(A, 3000, {10, 50, 10});
    trace.Call('A', 1600);
    trace.Call('C', 2000);   // no A peak: position 0, height 0
    trace.Call('A', 3001);
    trace.Call('A', 3500);   // A value 0 there: position 3500, height 0, in no run
    const PeakAnalysis result = trace.Analyse();

    EXPECT_EQ(result.Area(A, 1), 0);
    EXPECT_EQ(result.Area(A, 2), 70);
    EXPECT_EQ(result.Position(A, 3), 3500);
    EXPECT_EQ(result.Area(A, 3), 0);
}

// Four channels at one peak pass 16 bits; the sum must not wrap.
TEST(PeakAnalysisTest, SummedTraceAndHeightSumDoNotWrap) {
    TraceFixture trace(4000);
    trace.Set(T, 100, {65280});
    for (int k = 0; k < 4; ++k) {
        trace.Set(k, 1599, {15000, 20000, 15000});   // sums 60000, 80000, 60000
    }
    trace.Set(A, 3000, {20000, 40000, 20000, 40000, 20000});
    trace.Call('A', 1600);
    trace.Call('A', 3001);
    trace.Call('A', 3003);
    const PeakAnalysis result = trace.Analyse();

    // One summed peak at 1600, a four-way tie that goes to A.
    EXPECT_EQ(result.Average(A), 20000);
    EXPECT_EQ(result.Average(C), 0);
    // Run sum 140000, height sum 80000: 20000 * 1.75 * 2^-14 * 40000.
    EXPECT_EQ(result.CalledArea(1), 85449);
    EXPECT_EQ(result.CalledArea(2), 85449);
}

TEST(PeakAnalysisTest, AreaBeyond32BitsSaturates) {
    TraceFixture trace(12000);
    trace.Fill(A, 65000);
    trace.Set(A, 1600, {65280});
    trace.Call('A', 1600);
    const PeakAnalysis result = trace.Analyse();
    ASSERT_EQ(result.Average(A), 65280);
    ASSERT_EQ(result.Height(A, 0), 65280);
    EXPECT_EQ(result.CalledArea(0), 2147483647);
}

TEST(PeakAnalysisTest, SecondBaseChoiceAndTies) {
    struct Case {
        char call;
        std::uint16_t heights[4];
        char second;
        long position;
    };
    const Case cases[] = {
        {'A', {900, 0, 300, 300}, 'G', 502},   // equal G and T: the earlier letter
        {'A', {900, 0, 0, 0}, 'N', 0},         // no other channel above 0
        {'T', {0, 200, 100, 900}, 'C', 501},
        {'G', {100, 100, 900, 0}, 'A', 500},   // the own channel never counts
        {'C', {300, 900, 0, 301}, 'T', 503},
    };
    for (const Case& c : cases) {
        TraceFixture trace(1000);
        trace.Set(T, 10, {65280});
        for (int k = 0; k < 4; ++k) {
            trace.Set(k, 500 + k, {c.heights[k]});
        }
        trace.Call(c.call, 501);
        const PeakAnalysis result = trace.Analyse();
        EXPECT_EQ(result.SecondLetter(0), c.second) << c.call;
        EXPECT_EQ(result.SecondPosition(0), c.position) << c.call;
    }
}

TEST(PeakAnalysisTest, LettersOtherThanACGTHaveNoOwnChannel) {
    for (char letter : {'n', 'X', 'a', 'N', '\0'}) {
        TraceFixture trace(1000);
        trace.Set(A, 499, {30000, 65280, 30000});
        trace.Set(C, 499, {100, 500, 100});
        trace.Call(letter, 500);
        const PeakAnalysis result = trace.Analyse();
        EXPECT_EQ(result.CalledArea(0), 0) << letter;
        EXPECT_EQ(result.SecondLetter(0), 'N') << letter;
        EXPECT_EQ(result.SecondPosition(0), 0) << letter;
        EXPECT_EQ(result.Height(A, 0), 65280) << letter;
        EXPECT_EQ(result.Height(C, 0), 500) << letter;
        EXPECT_EQ(result.Height(G, 0), 0) << letter;
        EXPECT_EQ(result.Position(G, 0), 0) << letter;
    }
}

// Peak positions outside the trace (a damaged file) read zero samples.
TEST(PeakAnalysisTest, PeaksOutsideTheTraceReadZero) {
    TraceFixture trace(100);
    trace.Set(A, 49, {16320, 32640, 16320});
    trace.Call('A', 50);
    trace.Call('A', 5000);
    trace.Call('C', -3);
    const PeakAnalysis result = trace.Analyse();
    EXPECT_EQ(result.Height(A, 0), 65280);
    EXPECT_EQ(result.Position(A, 1), 5000);
    EXPECT_EQ(result.Height(A, 1), 0);
    EXPECT_EQ(result.Position(C, 2), -3);
    EXPECT_EQ(result.Height(C, 2), 0);
}

}  // namespace
