// Read preparation after loading: the read's extent in the contig, quality
// trimming of the clip, mean clip quality and the contig's base counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "../DetectTesting.h"
#include "ReadPreparation.h"

namespace {

using namespace Tervalion;
using ConfigTesting::CaptureErr;

struct TrimCase {
    const char* what;
    std::vector<int> qualities;     // bases 1..n
    int window;
    int minQuality;
    int clipStart, clipEnd;         // the clip as loaded
    bool valid;
    int trimmedStart, trimmedEnd;   // expected when valid
    int meanQuality;
};

const TrimCase kTrimCases[] = {
    {"first window reaches the threshold; low leading bases are cut",
     {10, 40, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 5, 20, 1, 12, true, 2, 12, 30},
    {"the forward window slides to the first one that reaches it",
     {0, 0, 0, 0, 0, 20, 20, 20, 20, 20, 20, 20}, 5, 20, 1, 12, true, 6, 12, 20},
    {"the backward window slides to the last one that reaches it",
     {20, 20, 20, 20, 20, 20, 20, 0, 0, 0, 0, 0}, 5, 20, 1, 12, true, 1, 7, 20},
    // No backward window reaches 100: the scan ends with bases 2..6, and the
    // end falls to the highest base from 6 down with quality 15 or more.
    {"no backward window reaches it", {30, 30, 30, 10, 0, 10, 10, 10, 10, 10, 10, 10, 10}, 5, 20,
     1, 13, true, 1, 3, 30},
    {"no forward window reaches it", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 5, 20, 1,
     12, false, 0, 0, 0},
    {"the trimmed clip is a single base", {0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0}, 5, 10, 1, 11, false, 0,
     0, 0},
    {"a read of window bases is too short", {30, 30, 30, 30, 30}, 5, 20, 1, 5, false, 0, 0, 0},
    {"a read of window + 1 bases can be valid", {30, 30, 30, 30, 30, 30}, 5, 20, 1, 6, true, 1, 6,
     30},
    {"a quality limit of 0 keeps the clip", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 0, 2, 10, true,
     2, 10, 0},
    {"the mean is truncated", {30, 31, 31, 30, 30, 30, 30}, 5, 20, 1, 7, true, 1, 7, 30},
    // Loaded clips that leave the window no room inside the read: the read
    // is invalid instead of summing qualities outside its bases.
    {"a forward window past the last base", {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 5, 20,
     9, 12, false, 0, 0, 0},
    {"a backward window before the first base", {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 5,
     20, 1, 4, false, 0, 0, 0},
};

TEST(ReadPreparation, TrimsTheClipByQualityWindows)
{
    Options options = ConfigTesting::StartUpOptions();
    for (const TrimCase& c : kTrimCases) {
        SCOPED_TRACE(c.what);
        auto contig = DetectTesting::MakeContig(std::string(c.qualities.size(), 'A'), &options);
        Sequence& read = DetectTesting::AddRead(*contig, std::string(c.qualities.size(), 'A'), 0);
        int k = 1;
        for (int q : c.qualities)
            read.quality[k++] = static_cast<signed char>(q);
        read.clipStart = c.clipStart;
        read.clipEnd = c.clipEnd;
        FinishPreparation(read, c.minQuality, c.window);
        EXPECT_EQ(read.usable, c.valid);
        if (c.valid) {
            EXPECT_EQ(read.clipStart, c.trimmedStart);
            EXPECT_EQ(read.clipEnd, c.trimmedEnd);
            EXPECT_EQ(read.meanQuality, c.meanQuality);
        } else {
            EXPECT_EQ(read.clipStart, 1);
            EXPECT_EQ(read.clipEnd, 0);
        }
    }
}

TEST(ReadPreparation, AnInvalidReadIsReportedFromVerbosityOne)
{
    Options options = ConfigTesting::StartUpOptions();
    auto contig = DetectTesting::MakeContig("ACGTACGTAC", &options);
    for (int verbosity : {0, 1}) {
        options.verbosity = verbosity;
        Sequence& read = DetectTesting::AddRead(*contig, "ACGTACGTAC", 0, false, "r7");
        read.usable = false;  // the loader found no .poly file
        CaptureErr err;
        FinishPreparation(read, 20, 5);
        EXPECT_FALSE(read.usable);
        EXPECT_EQ(read.clipStart, 1);
        EXPECT_EQ(read.clipEnd, 0);
        EXPECT_EQ(err.Text(), verbosity == 0 ? "" : "Warning: invalid sequence r7\n");
    }
}

TEST(ReadPreparation, SetsTheExtentInTheContigForEveryRead)
{
    Options options = ConfigTesting::StartUpOptions();
    auto contig = DetectTesting::MakeContig("ACGTACGT", &options);
    Sequence& before = DetectTesting::AddRead(*contig, "TTACGTA", -2);
    Sequence& beyond = DetectTesting::AddRead(*contig, "ACGTACGT", 3);
    beyond.usable = false;  // invalid reads get their extent too
    for (Sequence* read : {&before, &beyond}) {
        read->firstAligned = read->endAligned = -99;
        FinishPreparation(*read, 0, 5);
    }
    EXPECT_EQ(before.firstAligned, 0);
    EXPECT_EQ(before.endAligned, 5);
    EXPECT_EQ(beyond.firstAligned, 3);
    EXPECT_EQ(beyond.endAligned, 8);
}

// A read whose AF line places it where the contig has no column for it is
// unusable with a warning; nothing about it overflows, even at the ends of
// the int range.
TEST(ReadPreparation, AReadOutsideItsContigIsUnusable)
{
    Options options = ConfigTesting::StartUpOptions();
    auto contig = DetectTesting::MakeContig("ACGTACGT", &options);
    struct Case {
        int alignedStart;           // of a read of 7 padded positions
        bool inside;
        int firstAligned, endAligned;
    };
    const Case cases[] = {
        {-6, true, 0, 1},           // its last base on the first column
        {7, true, 7, 8},            // its first base on the last column
        {-7, false, 0, 0},          // it ends before the first column
        {8, false, 8, 8},           // it starts after the last column
        {INT_MAX - 1, false, INT_MAX - 1, INT_MAX - 1},
        {INT_MAX, false, INT_MAX, INT_MAX},
        {INT_MIN, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignedStart);
        Sequence& read = DetectTesting::AddRead(*contig, "TTACGTA", c.alignedStart, false, "far");
        for (int k = 1; k <= read.length; ++k)
            read.quality[k] = 30;
        read.clipStart = 1;
        read.clipEnd = read.length;
        CaptureErr err;
        FinishPreparation(read, 20, 5);
        EXPECT_EQ(read.usable, c.inside);
        EXPECT_EQ(read.firstAligned, c.firstAligned);
        EXPECT_EQ(read.endAligned, c.endAligned);
        if (c.inside) {
            EXPECT_EQ(err.Text(), "");
            continue;
        }
        EXPECT_EQ(err.Text(), "Warning: read far (AF start " + std::to_string(static_cast<long long>(c.alignedStart) + 1) +
                                  ") lies outside contig contig1 - skipping.\n");
        EXPECT_EQ(read.clipStart, 1);
        EXPECT_EQ(read.clipEnd, 0);
        EXPECT_FALSE(read.HasUsableBaseAt(0));
        // Its last base at alignedStart + 6, held at the largest int.
        EXPECT_EQ(read.GetAlignedPosition(read.length), std::min(static_cast<long long>(c.alignedStart) + 6, 0LL + INT_MAX));
    }
}

TEST(ReadPreparation, CountsPrimaryTwiceAndSecondaryOnceInsideTheClip)
{
    Options options = ConfigTesting::StartUpOptions();
    auto contig = DetectTesting::MakeContig("ACGTACGTACGT", &options);
    // Aligned 1..10: bases A C * G N T A C G T (a pad at 3, an 'N' at 5).
    Sequence& read = DetectTesting::AddRead(*contig, "AC*GNTACGT", 1);
    for (int k = 1; k <= read.length; ++k)
        read.quality[k] = 30;
    read.secondBase[2] = 'G';   // C with secondary G at aligned 2
    read.secondBase[3] = 'n';   // no letter: adds nothing
    read.secondBase[4] = 'A';   // the 'N' primary: never counted
    read.clipStart = 1;
    read.clipEnd = 8;           // the last base (T at aligned 10) lies outside
    FinishPreparation(read, 0, 5);
    ASSERT_TRUE(read.usable);
    const std::vector<unsigned int> a = {0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
    const std::vector<unsigned int> c = {0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    const std::vector<unsigned int> g = {0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0, 0};
    const std::vector<unsigned int> t = {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(contig->countA, a);
    EXPECT_EQ(contig->countC, c);
    EXPECT_EQ(contig->countG, g);
    EXPECT_EQ(contig->countT, t);
}

}  // namespace
