// The frame of a read's indel scan: the read's own gap over a stretch of its
// walk, and the read put in the reference frame across it.
#include "IndelReadFrame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tervalion;

namespace {

// A walk from reference positions, one read base each from read position 1.
std::vector<IndelWalkedBase> Walk(const std::vector<int>& positions)
{
    std::vector<IndelWalkedBase> walk;
    for (std::size_t i = 0; i < positions.size(); ++i)
        walk.push_back({static_cast<int>(i) + 1, positions[i], true});
    return walk;
}

std::vector<int> Positions(const std::vector<IndelWalkedBase>& walk)
{
    std::vector<int> positions;
    for (const IndelWalkedBase& walked : walk)
        positions.push_back(walked.referencePosition);
    return positions;
}

TEST(IndelReadFrameTest, TheOwnGapAndTheReferenceFrame)
{
    struct Case {
        const char* what;
        std::vector<int> positions;
        int first, last, step;
        int gap;
        std::vector<int> closed;
    } cases[] = {
        {"no gap", {10, 11, 12, 13, 14}, 0, 4, 1, 0, {10, 11, 12, 13, 14}},
        {"pads over 3 bases", {10, 11, 15, 16, 17, 18}, 0, 3, 1, 3, {10, 11, 12, 13, 14, 15}},
        {"2 bases in pad columns", {10, 11, 11, 11, 12, 13}, 1, 4, 1, -2, {10, 11, 12, 13, 14, 15}},
        {"complemented, pads", {50, 49, 45, 44, 43}, 0, 4, -1, 3, {50, 49, 48, 47, 46}},
        {"complemented, pad columns", {50, 49, 49, 48, 47}, 0, 2, -1, -1, {50, 49, 48, 47, 46}},
        {"a gap outside the stretch stays", {10, 11, 12, 20, 21}, 0, 2, 1, 0, {10, 11, 12, 20, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IndelWalkedBase> walk = Walk(c.positions);
        EXPECT_EQ(IndelOwnGap(walk, c.first, c.last), c.gap);
        IndelCloseGap(walk, c.first, c.last, c.step);
        EXPECT_EQ(Positions(walk), c.closed);
        EXPECT_EQ(IndelOwnGap(walk, c.first, c.last), 0);
        for (std::size_t i = 0; i < walk.size(); ++i)
            EXPECT_EQ(walk[i].readPosition, static_cast<int>(i) + 1);
    }
}

}  // namespace
