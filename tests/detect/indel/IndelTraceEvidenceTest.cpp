#include "IndelTraceEvidence.h"
#include "ReadFixture.h"
#include "ReadIndelCall.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tervalion;
using IndelTesting::AddSecondary;
using IndelTesting::MakeRead;
using IndelTesting::MakeReference;

namespace {

// A forward read of 40 bases equal to the reference; the search's result
// puts the breakpoint at 21 with 4 observations after it and 20 before.
class TraceEvidence : public ::testing::Test {
protected:
    const std::string bases = "ACGTTGCAACGTTGCAACGTACGTTGCAACGTTGCAACGT";
    std::unique_ptr<TextSequence> reference = MakeReference(bases);
    std::unique_ptr<Sequence> read = MakeRead(bases);
    ReadIndelCall call;
    std::map<char, double> sums;
    std::map<char, int> counts;

    void SetUp() override {
        call.pIndel = -30.0;
        call.pNonIndel = -40.0;
        call.pIndelIR = -5.0;
        call.indelPosn = 21;
        call.downstreamLen = 4;
        call.nSites = 23;
        call.nsallr = 1.25;
    }
    void Run(int useCarried = 0, double carriedQ = -1.0) {
        IndelTraceCarry carry{useCarried, sums, counts, carriedQ};
        ScoreIndelTraceEvidence(*read, call, call.pIndel - call.pNonIndel, 1, 21, 24, carry);
    }
};

TEST_F(TraceEvidence, TheDownstreamMedianComesFromThePositionsWithASecondaryPeak) {
    const double ratios[] = {0.1, 0.4, 0.2, 0.3};
    for (int k = 0; k < 4; ++k)
        AddSecondary(*read, 21 + k, 'A', ratios[k]);
    Run();
    EXPECT_NEAR(call.htRatio, 0.25, 1e-6);
    // The fourth ratio left out: three values, the middle one.
    read->rawSecondBase[22] = 'N';
    Run();
    EXPECT_NEAR(call.htRatio, 0.2, 1e-6);
}

TEST_F(TraceEvidence, WithoutADownstreamSecondaryPeakThereIsNoScoreAndTheVetoValueStays) {
    AddSecondary(*read, 25, 'A', 0.5);   // beyond the 4 downstream positions
    Run();
    EXPECT_EQ(call.htRatio, -1.0);
    EXPECT_EQ(call.llr, -7.0);
    EXPECT_EQ(call.nsallr, 1.25);
}

TEST_F(TraceEvidence, TheHeightDropIsPositiveWhenThePeaksFallAfterTheBreakpoint) {
    struct Case {
        double primaryShare;
        bool positive;
    } cases[] = {{0.5, true}, {1.0, false}};
    for (const Case& c : cases) {
        for (int k = 21; k <= 24; ++k)
            AddSecondary(*read, k, read->base[k] == 'A' ? 'C' : 'A', 0.5, c.primaryShare);
        Run();
        EXPECT_EQ(call.htDrop > 0.0, c.positive) << call.htDrop;
        EXPECT_NE(call.nsallr, 1.25);   // the veto model ran
    }
    // Equal amplitudes on both sides: no drop.
    EXPECT_NEAR(call.htDrop, 0.0, 1e-12);
}

TEST_F(TraceEvidence, UpstreamNCallsCountAsStepsButAddNothing) {
    for (int k = 1; k <= 5; ++k)
        read->base[k] = 'N';
    AddSecondary(*read, 21, 'A', 0.5);
    Run();
    // 15 bases of quality 40 over 20 + 1.
    EXPECT_DOUBLE_EQ(call.upstreamQ, 15 * 40 / 21.0);
    int counted = 0;
    for (const auto& entry : counts)
        counted += entry.second;
    EXPECT_EQ(counted, 15);
}

TEST_F(TraceEvidence, WithTheCarriedFlagTheUpstreamTalliesComeFromTheCarriedState) {
    AddSecondary(*read, 21, 'C', 0.5);
    sums = {{'A', 1.0}, {'C', 2.0}, {'G', 3.0}, {'T', 4.0}};
    counts = {{'A', 1}, {'C', 1}, {'G', 1}, {'T', 1}};
    Run(1, 33.0);
    EXPECT_EQ(call.upstreamQ, 33.0);
    EXPECT_EQ(sums['T'], 4.0);
    // Base 21 is an A of amplitude 1000: its drop against the carried mean 1.0.
    EXPECT_NEAR(call.htDrop, -(std::log(1001.0) - 1.0), 1e-9);
}

}  // namespace
