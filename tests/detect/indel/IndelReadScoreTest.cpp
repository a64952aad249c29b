#include "IndelReadScore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tervalion;

namespace {

TEST(IndelReadScoreTest, MediansOfOddAndEvenCountsAndNone) {
    EXPECT_DOUBLE_EQ(MedianOrNone({0.1, 0.4, 0.2, 0.3}), 0.25);
    EXPECT_DOUBLE_EQ(MedianOrNone({0.3, 0.1, 0.2}), 0.2);
    EXPECT_EQ(MedianOrNone({}), -1.0);
    EXPECT_EQ(MedianOrNone({std::numeric_limits<double>::infinity()}), -1.0);
}

// The models at hand-computed points: with every feature 0 but the constant
// terms (the read score needs downstreamLen 1: m = 1, ln m = 0).
TEST(IndelReadScoreTest, ModelsAtHandComputedPoints) {
    // X = 0, m = 1, m2 = 1, P = 0, Q = 0, A = 0, S = 0, H = 0, D = |0.728 - 0.728| = 0.
    EXPECT_NEAR(IndelReadLlr(0.0, 1, 0.0, 0.0, 0.728),
                -16.3769333384104 - 0.114276770632939 + 0.000108611190394452 + 1.49767, 1e-12);
    EXPECT_NEAR(IndelVetoScore(0.0, 0.0, 0.0, 0.0), -0.163198517519373 + 4.766585, 1e-12);
    // One feature at a time: Y = 1 adds its linear and square terms.
    EXPECT_NEAR(IndelVetoScore(1.0, 0.0, 0.0, 0.0) - IndelVetoScore(0.0, 0.0, 0.0, 0.0),
                0.012831533844691 + 0.0344332968577561, 1e-12);
    // D enters as the distance of htRatio from 0.728, on either side.
    EXPECT_NEAR(IndelReadLlr(0.0, 1, 0.0, 0.0, 0.628), IndelReadLlr(0.0, 1, 0.0, 0.0, 0.828), 1e-12);
}

}  // namespace

namespace {

TEST(IndelReadScoreTest, TheVetoAppliesOnlyAboveFourPointNine) {
    EXPECT_FALSE(Tervalion::IndelVetoApplies(4.9));
    EXPECT_TRUE(Tervalion::IndelVetoApplies(4.9000001));
    EXPECT_FALSE(Tervalion::IndelVetoApplies(-7.0));
}

}  // namespace
