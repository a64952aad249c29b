#include "ReadFixture.h"

#include <gtest/gtest.h>

using namespace Tervalion;
using IndelTesting::MakeRead;
using IndelTesting::MakeReference;

namespace {

const std::string kBases =
    "ACGTTGCAACGTTGCAACGTACGTTGCAACGTTGCAACGTACGTTGCAACGTTGCAACGTACGTTGCAACGTTGCAACGT";   // 80

// The reference and the read as two padded texts over the same columns.
struct Alignment {
    std::unique_ptr<TextSequence> reference;
    std::unique_ptr<Sequence> read;
    Alignment(const std::string& referenceText, const std::string& readText, int q = 20)
        : reference(MakeReference(referenceText)), read(MakeRead(readText, 0, false, q)) {}
};

// Text with a pad put in at padded index i (the text grows by one).
std::string PadAt(std::string text, int i) { return text.insert(i, 1, '*'); }

TEST(WindowStatsTest, InsertedAndDeletedBasesInTheWindow) {
    struct Case {
        const char* what;
        std::string reference, read;
        int netInsertions, insertionQuality;
    } cases[] = {
        {"no pads", kBases, kBases, 0, 0},
        // Column 30: a read base against a reference pad.
        {"one inserted base", PadAt(kBases, 30), kBases.substr(0, 30) + "G" + kBases.substr(30), 1, 33},
        // Column 30: a read pad against a reference base.
        {"one deleted base", kBases, PadAt(kBases.substr(0, 30) + kBases.substr(31), 30), 0, 0},
        // Columns 30 and 31 inserted, column 35 deleted.
        {"two inserted, one deleted", PadAt(PadAt(kBases, 30), 30),
         PadAt(kBases.substr(0, 30) + "GG" + kBases.substr(30, 3) + kBases.substr(34), 35), 1, 28},
    };
    for (const Case& c : cases) {
        Alignment a(c.reference, c.read);
        // Read bases 31 and 32 (the inserted ones where there are any) get
        // qualities 33 and 23.
        a.read->quality[31] = 33;
        a.read->quality[32] = 23;
        const GapStats gaps = a.read->ComputeGapStats(20, 20, *a.reference);
        EXPECT_TRUE(gaps.valid) << c.what;
        EXPECT_EQ(gaps.netInsertions, c.netInsertions) << c.what;
        EXPECT_EQ(gaps.insertionQuality, c.insertionQuality) << c.what;
    }
}

TEST(WindowStatsTest, AnUnbrokenAlignmentHasNoBreaks) {
    Alignment a(kBases, kBases);
    const SpacingStats spacing = a.read->ComputeSpacingStats(20, 20, *a.reference);
    EXPECT_TRUE(spacing.valid);
    EXPECT_EQ(spacing.gapCount, 0);
    EXPECT_EQ(spacing.gapQuality, 0);
    EXPECT_EQ(spacing.spacingRatio, 0.0);
    EXPECT_EQ(spacing.meanQuality, 20);
}

TEST(WindowStatsTest, TheWindowStaysTwoPositionsInsideTheClip) {
    struct Case {
        int clipStart, clipEnd, start, length;
        bool valid;
        int meanQuality;   // qualities 20, but 25 at base 30 and 90 at bases 15 and 38
    } cases[] = {
        {1, 80, 21, 10, true, 20},     // 21..30: 205 / 10
        {20, 80, 10, 15, true, 20},    // start moved up to 22, the end kept: 22..24
        {20, 80, 10, 14, false, 0},    // 22..23: two positions
        {1, 40, 30, 20, true, 20},     // cut at 38: 30..37, 165 / 8
        {1, 35, 30, 20, true, 21},     // 30..32: three positions, 65 / 3
        {1, 34, 30, 20, false, 0},     // 30..31
    };
    for (const Case& c : cases) {
        Alignment a(kBases, kBases);
        a.read->quality[30] = 25;
        a.read->quality[15] = 90;
        a.read->quality[38] = 90;
        a.read->clipStart = c.clipStart;
        a.read->clipEnd = c.clipEnd;
        const GapStats gaps = a.read->ComputeGapStats(c.start, c.length, *a.reference);
        const SpacingStats spacing = a.read->ComputeSpacingStats(c.start, c.length, *a.reference);
        SCOPED_TRACE(testing::Message() << "clip " << c.clipStart << "-" << c.clipEnd << ", window "
                                        << c.start << "+" << c.length);
        EXPECT_EQ(gaps.valid, c.valid);
        EXPECT_EQ(spacing.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(gaps.meanQuality, c.meanQuality);
            EXPECT_EQ(spacing.meanQuality, c.meanQuality);
        } else {
            EXPECT_EQ(gaps.meanQuality, 0);
            EXPECT_EQ(gaps.insertionQuality, -1);
            EXPECT_EQ(spacing.gapQuality, 0);
        }
    }
}

TEST(WindowStatsTest, EachBreakAddsItsNeighbourhoodsQualityAndPeakSpacingRatio) {
    // Column 30 inserted: the window position after it is a break at read base 32.
    Alignment a(PadAt(kBases, 30), kBases.substr(0, 30) + "G" + kBases.substr(30));
    for (int k = 27; k <= 37; ++k)
        a.read->quality[k] = static_cast<signed char>(k == 37 ? 31 : 30);
    // Peaks 27..37: spacings 6 but one of 24.
    for (int k = 28; k <= 37; ++k)
        a.read->phdPeak[k] = a.read->phdPeak[k - 1] + (k == 33 ? 24 : 6);
    SpacingStats spacing = a.read->ComputeSpacingStats(20, 20, *a.reference);
    EXPECT_EQ(spacing.gapCount, 1);
    EXPECT_EQ(spacing.gapQuality, 30);   // 331 / 11
    EXPECT_DOUBLE_EQ(spacing.spacingRatio, 6.0 / 24.0001);
    // All spacings 0: smallest 99999, largest 0.
    for (int k = 27; k <= 37; ++k)
        a.read->phdPeak[k] = 500;
    spacing = a.read->ComputeSpacingStats(20, 20, *a.reference);
    EXPECT_DOUBLE_EQ(spacing.spacingRatio, 99999 / 0.0001);
}

// A deletion of 30 bases 10 bases before the read's end: the window reaches
// past the read's last base, where the insertion walk stops.
TEST(WindowStatsTest, ALongDeletionNearTheReadsEndNeverReadsPastTheRead) {
    const std::string readText = kBases.substr(0, 40) + std::string(30, '*') + kBases.substr(70);
    Alignment a(kBases, readText);
    ASSERT_EQ(a.read->length, 50);
    const GapStats gaps = a.read->ComputeGapStats(35, 40, *a.reference);
    EXPECT_TRUE(gaps.valid);
    EXPECT_EQ(gaps.netInsertions, 0);
    EXPECT_EQ(gaps.insertionQuality, 0);
    EXPECT_EQ(gaps.meanQuality, 20);
    const SpacingStats spacing = a.read->ComputeSpacingStats(35, 40, *a.reference);
    EXPECT_TRUE(spacing.valid);
    EXPECT_EQ(spacing.gapCount, 30);   // 41..70 all stand at read base 40
}

TEST(WindowStatsTest, ACalledBaseInARange) {
    Alignment a(kBases, PadAt(kBases.substr(0, 40), 20) + std::string(10, 'N'), 20);
    struct Case {
        int from, to;
        bool found;
    } cases[] = {
        {10, 10, false}, {10, 9, false}, {10, 11, true}, {42, 45, false},   // Ns
        {39, 50, true}, {60, 70, false},                                    // beyond the read
        {21, 22, true},                                                     // the pad after base 20
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.read->HasCalledBaseIn(c.from, c.to, *a.reference), c.found) << c.from << ".." << c.to;
}

}  // namespace
