// The per-read indel scan: the scan range and its length limit, the split at
// tandem repeats, the upstream segment first, the rejections by the segment
// margin and the repeat distance, the nearest repeat, the read counts, the
// -idat read counts, and the preparation of the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <utility>
#include <vector>

#include "IndelContigFixture.h"
#include "IndelDebugTables.h"
#include "IndelDetector.h"

using namespace Tervalion;
using IndelTesting::AddRead;
using IndelTesting::Capture;
using IndelTesting::MakeContig;
using IndelTesting::MakeRead;
using IndelTesting::RandomBases;

namespace {

constexpr int kLength = 400;

// What one likelihood scan gives.
struct Outcome {
    double llr = -7.0;
    int indelPosn = -1;
    int indelLen = 3;
    double upstreamQ = 0.0;
};

// A 400-base contig, a detector searching up to 15/15 whose scans give the
// outcomes in turn (the last one again when they run out), and the ranges
// that were scanned.
class IndelScanTest : public testing::Test {
protected:
    IndelScanTest() : bases(RandomBases(5, kLength)), contig(MakeContig(bases)), detector(false, {})
    {
        detector.maxInsertion = detector.maxDeletion = 15;
        detector.shiftScan = [this](Sequence&, int from, int to, const TextSequence& active, ReadIndelCall& call) {
            EXPECT_EQ(&active, contig->active);
            ranges.emplace_back(from, to);
            const Outcome& o = outcomes[std::min(ranges.size(), outcomes.size()) - 1];
            call.llr = o.llr;
            call.indelPosn = o.indelPosn;
            call.indelLen = o.indelLen;
            call.upstreamQ = o.upstreamQ;
        };
    }

    // A read of the consensus' first length bases (the whole one by default).
    Sequence& Read(bool complemented, int length = kLength, const std::string& name = "r1")
    {
        return AddRead(*contig, MakeRead(bases.substr(0, length), 0, complemented), name);
    }
    // A repeat at aligned positions position .. end - 1 (unpadded position + 1 .. end).
    void Repeat(int position, int end, int period)
    {
        contig->indelRepeats.Add(RepeatSite(position, end, period));
    }
    // Scans the read with the given outcomes; the one record it left, or null.
    const ReadIndelCall* Scan(Sequence& read, std::vector<Outcome> given)
    {
        outcomes = std::move(given);
        ranges.clear();
        detector.readCalls.clear();
        detector.ScanRead(*contig, read, *contig->active);
        EXPECT_LE(detector.readCalls.size(), 1u);
        return detector.readCalls.empty() ? nullptr : &detector.readCalls.begin()->second;
    }

    using Ranges = std::vector<std::pair<int, int>>;
    std::string bases;
    std::unique_ptr<Contig> contig;
    IndelDetector detector;
    std::vector<Outcome> outcomes{Outcome()};
    Ranges ranges;
};

}  // namespace

TEST_F(IndelScanTest, TheScanRangeMustSpanTheLongestShifts)
{
    // D = 15 + 15 = 30. In contig orientation the range is 3 .. 3 + n - 23;
    // complemented it runs from 20 to n - 2.
    struct Case {
        int length;
        bool complemented;
        Ranges scanned;
    } cases[] = {
        {52, false, {}},             // 3 .. 32 spans 29
        {53, false, {{3, 33}}},      // spans 30
        {51, true, {}},              // 20 .. 49
        {52, true, {{20, 50}}},
        {kLength, false, {{3, 380}}},
        {kLength, true, {{20, 398}}},
    };
    for (const Case& c : cases) {
        Sequence& read = Read(c.complemented, c.length, "r" + std::to_string(c.length) + (c.complemented ? "c" : ""));
        const ReadIndelCall* call = Scan(read, {{2.0, c.length / 2, 3}});
        EXPECT_EQ(ranges, c.scanned) << c.length << " " << c.complemented;
        ASSERT_EQ(call != nullptr, !c.scanned.empty()) << c.length;
        if (call == nullptr)
            continue;
        // One range, no repeat: scanned whole, with the repeat search.
        EXPECT_EQ(call->start, c.scanned[0].first);
        EXPECT_EQ(call->end, c.scanned[0].second);
        EXPECT_EQ(call->segmentStart, c.scanned[0].first);
        EXPECT_EQ(call->segmentEnd, c.scanned[0].second);
        EXPECT_EQ(call->msDist, 999);
        EXPECT_EQ(call->msatPosn, -1);
        EXPECT_EQ(call->llr, 2.0);
        EXPECT_EQ(call->complement, c.complemented);
    }
}

TEST_F(IndelScanTest, AReadWhoseUsableExtentIsNegativeGetsNoRecord)
{
    // 22 bases: extent 22 - 3 - 20 = -1; complemented 20 bases: 18 - 20;
    // a clip that starts (in read orientation) fewer than 20 bases before
    // the end, or beyond it.
    struct Case {
        int length;
        bool complemented;
        int clipStart;      // read orientation
    } cases[] = {{22, false, 1}, {20, true, 1}, {60, false, 45}, {60, true, 45}, {30, false, 31}, {30, true, 31}};
    for (const Case& c : cases) {
        Sequence& read = Read(c.complemented, c.length, "n" + std::to_string(c.length));
        // A complemented read's clip end gives its clip start in read
        // orientation, unless it is 0.
        if (c.complemented && c.clipStart <= c.length) {
            read.clipEnd = c.length - c.clipStart + 1;
        } else {
            read.clipStart = c.clipStart;
            read.clipEnd = c.complemented ? 0 : read.clipEnd;
        }
        ASSERT_EQ(read.GetClipStart(), c.clipStart);
        EXPECT_EQ(Scan(read, {{2.0, 10, 3}}), nullptr) << c.length;
        EXPECT_TRUE(ranges.empty());
    }
}

TEST_F(IndelScanTest, AClearCallOfTheUpstreamSegmentIsFinal)
{
    // A run of 100 bases (period 1) at positions 101 .. 200 splits the range.
    Repeat(100, 200, 1);
    struct Case {
        bool complemented;
        double firstLlr;
        Ranges scanned;
        int start, end;     // of the record
    } cases[] = {
        {false, -1.4, {{3, 100}}, 3, 100},
        {false, -1.5, {{3, 100}, {3, 380}}, 3, 380},
        {true, -1.4, {{202, 398}}, 202, 398},
        {true, -1.5, {{202, 398}, {20, 398}}, 20, 398},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.complemented << " " << c.firstLlr);
        Sequence& read = Read(c.complemented, kLength, c.complemented ? "c" : "f");
        const int indelPosn = c.complemented ? 170 : 300;
        const ReadIndelCall* call = Scan(read, {{c.firstLlr, 250, 3, 33.0}, {2.0, indelPosn, 3}});
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(ranges, c.scanned);
        EXPECT_EQ(call->start, c.start);
        EXPECT_EQ(call->end, c.end);
        EXPECT_EQ(call->segmentStart, c.scanned[0].first);
        EXPECT_EQ(call->segmentEnd, c.scanned[0].second);
        EXPECT_EQ(detector.carriedUpstreamQ, 33.0);
        if (c.scanned.size() == 1) {
            // No repeat search.
            EXPECT_EQ(call->llr, -1.4);
            EXPECT_EQ(call->indelPosn, 250);
            EXPECT_EQ(call->msatPosn, -1);
            EXPECT_EQ(call->dbmsatPosn, -1);
            EXPECT_EQ(call->msDist, 0);
        } else {
            EXPECT_EQ(call->llr, 2.0);
            EXPECT_EQ(call->indelPosn, indelPosn);
            // The splitting repeat is the nearest: its end 201 (start 101) is 99 (69) away.
            EXPECT_EQ(call->msDist, c.complemented ? 69 : 99);
            EXPECT_EQ(call->msatPosn, c.complemented ? 202 : 100);
            EXPECT_EQ(call->dbmsatPosn, call->msatPosn);
        }
    }
}

TEST_F(IndelScanTest, AnUpstreamSegmentShorterThanTheShiftsIsNotScannedOnItsOwn)
{
    Repeat(19, 60, 1);      // positions 20 .. 60: segments 3 .. 19 and 20 .. 380
    detector.carriedUpstreamQ = 12.0;
    const ReadIndelCall* call = Scan(Read(false), {{2.0, 300, 3, 44.0}});
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(ranges, (Ranges{{3, 380}}));
    EXPECT_EQ(call->segmentStart, 3);
    EXPECT_EQ(call->segmentEnd, 19);
    EXPECT_EQ(call->llr, 2.0);
    // Only a first-segment scan carries its upstream quality on.
    EXPECT_EQ(detector.carriedUpstreamQ, 12.0);
}

TEST_F(IndelScanTest, WholeRangeCallsCloseToTheUpstreamSegmentAreRejected)
{
    // Positions 101 .. 200 repeat; segments 3 .. 100 | 101 .. 380 in contig
    // orientation, 20 .. 201 | 202 .. 398 complemented. The repeat's far
    // side stays more than 60 away from every indel position below.
    Repeat(100, 200, 1);
    struct Case {
        bool complemented;
        int indelPosn;
        bool rejected;
    } cases[] = {
        {false, 119, true}, {false, 120, false},    // segment end 100 + 20
        {true, 183, true}, {true, 182, false},      // segment start 202 - 20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.complemented << " " << c.indelPosn);
        const ReadIndelCall* call = Scan(Read(c.complemented, kLength, "m"), {{-7.0, 250}, {2.5, c.indelPosn}});
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(ranges.size(), 2u);
        EXPECT_EQ(call->llr, c.rejected ? -7.0 : 2.5);
        EXPECT_EQ(call->indelPosn, c.rejected ? 0 : c.indelPosn);
        EXPECT_GT(call->msDist, 60);
    }
}

TEST_F(IndelScanTest, CallsWithinSixtyOfARepeatAreRejected)
{
    // Period 3 over 12 positions (101 .. 112): four copies, no split. The
    // distance runs to the repeat's downstream side in read direction.
    Repeat(100, 112, 3);
    struct Case {
        bool complemented;
        int indelPosn;
        int msDist;
        int msatPosn;
        bool rejected;
    } cases[] = {
        {false, 173, 60, 100, true},    // |113 - 173|, beside the start 101
        {false, 174, 61, 100, false},
        {true, 161, 60, 114, true},     // |101 - 161|, beside the end 113
        {true, 162, 61, 114, false},
        {false, 50, 63, 100, false},    // before the repeat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.complemented << " " << c.indelPosn);
        const ReadIndelCall* call = Scan(Read(c.complemented, kLength, "d"), {{1.0, c.indelPosn, -2}});
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(ranges.size(), 1u);
        EXPECT_EQ(call->msDist, c.msDist);
        EXPECT_EQ(call->msatPosn, c.msatPosn);
        EXPECT_EQ(call->llr, c.rejected ? -7.0 : 1.0);
        EXPECT_EQ(call->indelPosn, c.rejected ? 0 : c.indelPosn);
        EXPECT_EQ(call->indelLen, -2);
    }
}

TEST_F(IndelScanTest, OnlyRepeatsInsideTheRangeCount)
{
    // A repeat that reaches beyond the range end (398 is the last of the
    // range of a 400-base read in contig orientation: 380) is no candidate.
    Repeat(370, 390, 1);
    const ReadIndelCall* call = Scan(Read(false), {{1.0, 330}});
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(ranges, (Ranges{{3, 380}}));
    EXPECT_EQ(call->msDist, 999);
    EXPECT_EQ(call->msatPosn, -1);
    EXPECT_EQ(call->llr, 1.0);
}

TEST_F(IndelScanTest, SplittingNeedsAShortPeriodOrNineCopies)
{
    struct Case {
        int position, end, period;      // aligned; unpadded s = position + 1, e = end + 1
        bool complemented;
        Ranges segments;
    } cases[] = {
        {100, 118, 2, false, {{3, 380}}},                   // 18 / 2.00001: 8 copies
        {100, 119, 2, false, {{3, 100}, {101, 380}}},       // 19: 9 copies
        {100, 102, 1, false, {{3, 100}, {101, 380}}},       // period 1 always
        {100, 127, 3, false, {{3, 380}}},                   // 27 / 3.00001: 8 copies
        {100, 128, 3, false, {{3, 100}, {101, 380}}},
        {100, 119, 2, true, {{3, 120}, {121, 380}}},
        // A repeat at the first position left (contig orientation), or whose
        // end is the range end (complemented), does not split.
        {2, 20, 1, false, {{3, 380}}},
        {3, 20, 1, false, {{3, 3}, {4, 380}}},
        {300, 379, 1, true, {{3, 380}}},
        {300, 378, 1, true, {{3, 379}, {380, 380}}},
        // Beyond the end in contig orientation; from before the start complemented.
        {300, 380, 1, false, {{3, 380}}},
        {1, 50, 1, true, {{3, 380}}},
    };
    for (const Case& c : cases) {
        contig->indelRepeats = SiteMap<RepeatSite>();
        Repeat(c.position, c.end, c.period);
        EXPECT_EQ(detector.SplitAtRepeats(*contig, 3, 380, c.complemented), c.segments)
            << c.position << " " << c.end << " " << c.period << " " << c.complemented;
    }
    // Several repeats in key order.
    contig->indelRepeats = SiteMap<RepeatSite>();
    Repeat(200, 210, 1);
    Repeat(100, 110, 1);
    EXPECT_EQ(detector.SplitAtRepeats(*contig, 3, 380, false), (Ranges{{3, 100}, {101, 200}, {201, 380}}));
    EXPECT_EQ(detector.SplitAtRepeats(*contig, 3, 380, true), (Ranges{{3, 111}, {112, 211}, {212, 380}}));
}

TEST_F(IndelScanTest, TheNearerRepeatWinsAndOfEqualDistancesTheSmallerKey)
{
    Repeat(50, 60, 3);      // s 51, e 61
    Repeat(130, 140, 3);    // s 131, e 141
    ReadIndelCall call;
    call.start = 3;
    call.end = 380;
    call.indelPosn = 101;   // 40 from both ends 61 and 141
    EXPECT_EQ(detector.FindNearestRepeat(*contig, call), std::make_pair(50, 40));
    call.indelPosn = 102;
    EXPECT_EQ(detector.FindNearestRepeat(*contig, call), std::make_pair(130, 39));
    call.complement = true;     // starts 51 and 131
    call.indelPosn = 91;
    EXPECT_EQ(detector.FindNearestRepeat(*contig, call), std::make_pair(62, 40));
    call.start = 60;            // the first no longer lies inside
    EXPECT_EQ(detector.FindNearestRepeat(*contig, call), std::make_pair(142, 40));
    call.end = 100;
    EXPECT_EQ(detector.FindNearestRepeat(*contig, call), std::make_pair(-1, -1));

    // SetMicrosatellite keeps msDist where no repeat is found; the debug
    // variant sets dbmsatPosn only.
    call.msDist = 999;
    detector.SetMicrosatellite(*contig, call);
    EXPECT_EQ(call.msatPosn, -1);
    EXPECT_EQ(call.msDist, 999);
    call.start = 3;
    call.end = 380;
    call.msatPosn = 7;
    detector.SetDebugMicrosatellite(*contig, call);
    EXPECT_EQ(call.dbmsatPosn, 62);
    EXPECT_EQ(call.msatPosn, 7);
    EXPECT_EQ(call.msDist, 999);
}

TEST_F(IndelScanTest, ReadsWithTheSameNameEachLeaveARecord)
{
    Sequence& first = Read(false, kLength, "same");
    Sequence& second = Read(true, kLength, "same");
    outcomes = {{1.0, 200}};
    detector.ScanRead(*contig, first, *contig->active);
    detector.ScanRead(*contig, second, *contig->active);
    ASSERT_EQ(detector.readCalls.count(String("same")), 2u);
    auto range = detector.readCalls.equal_range(String("same"));
    EXPECT_FALSE(range.first->second.complement);
    EXPECT_TRUE(std::next(range.first)->second.complement);
    EXPECT_FALSE(detector.readCalls.find(String("same"))->second.complement);
}

TEST_F(IndelScanTest, WithIdatTheCallCountsTheReadsAtItsPosition)
{
    // Coverage of positions 10 .. 389 by three reads; a call at 10 or less,
    // at 390 or more, or rejected, counts 1.
    IndelDetector debugging(true, {});
    debugging.shiftScan = detector.shiftScan;
    Sequence& read = Read(false);
    Read(false, kLength, "r2");
    Read(true, 300, "r3");
    {
        Capture err(std::cerr), out(std::cout);
        debugging.PrepareSearch(*contig);
    }
    EXPECT_EQ(debugging.debugCoverage.begin()->first, 10);
    EXPECT_EQ(debugging.debugCoverage.rbegin()->first, 389);
    struct Case {
        int indelPosn;
        int reads;
    } cases[] = {{10, 1}, {11, 3}, {299, 3}, {300, 3}, {301, 2}, {389, 2}, {390, 1}, {0, 1}};
    for (const Case& c : cases) {
        outcomes = {{1.0, c.indelPosn}};
        debugging.readCalls.clear();
        debugging.ScanRead(*contig, read, *contig->active);
        ASSERT_EQ(debugging.readCalls.size(), 1u);
        EXPECT_EQ(debugging.readCalls.begin()->second.nAlnReads, c.reads) << c.indelPosn;
    }
    // Without -idat nothing is counted.
    EXPECT_EQ(Scan(read, {{1.0, 200}})->nAlnReads, 0);
}

TEST_F(IndelScanTest, ReadCountsSkipPositionsBeyondTheSequenceAndClampThoseBelowOne)
{
    auto small = MakeContig("ACGTACGTACGTACGTACGT");     // 20 bases
    AddRead(*small, MakeRead("A"), "first");              // position 1 only
    AddRead(*small, MakeRead("ACGTA", 5), "middle");      // 6 .. 10
    AddRead(*small, MakeRead("CGTA*CGT", 13), "last");     // 14 .. 20 with a pad
    struct Case {
        int p, w, reads;
    } cases[] = {
        {2, 3, 1},      // -1, 0, 1 are looked up as 1
        {5, 1, 0},      // 4 .. 5
        {5, 2, 1},      // 3 .. 6
        {10, 3, 1},     // 7 .. 12
        {19, 3, 1},     // 16 .. 21: 21 is skipped
        {30, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detector.CountReadsNear(c.p, *small, c.w), c.reads) << c.p << " " << c.w;
    EXPECT_EQ(detector.CountReadsAt(1, *small), 1);
    EXPECT_EQ(detector.CountReadsAt(0, *small), 1);       // below 1 counts as 1
    EXPECT_EQ(detector.CountReadsAt(17, *small), 1);
    EXPECT_EQ(detector.CountReadsAt(21, *small), 0);      // beyond the sequence
    AddRead(*small, MakeRead("ACGTACGTACGTACGTACGT"), "all");
    EXPECT_EQ(detector.CountReadsAt(8, *small), 2);
    EXPECT_EQ(detector.CountReadsNear(8, *small, 3), 2);
}

TEST_F(IndelScanTest, PrepareSearchFindsTheRepeatsAndSetsTheLimits)
{
    // Ten A's at positions 101 .. 110 in place of the random bases.
    std::string text = bases;
    text.replace(100, 10, "AAAAAAAAAA");
    text[99] = text[99] == 'A' ? 'C' : text[99];
    text[110] = text[110] == 'A' ? 'G' : text[110];
    auto withRepeat = MakeContig(text);
    withRepeat->maxIndelLength = 7;
    withRepeat->indelRepeats.Add(RepeatSite(5, 9, 1));      // left from before: removed
    AddRead(*withRepeat, MakeRead(text), "r");
    for (bool debug : {false, true}) {
        IndelDetector prepared(debug, {});
        ScopedAlignment report(std::cout, std::ios::left);      // as the report set-up leaves it
        Capture err(std::cerr), out(std::cout);
        prepared.PrepareSearch(*withRepeat);
        EXPECT_EQ(err.Text(), "Searching for indel sites with insertion/deletion lengths up to 7/7\n");
        EXPECT_EQ(prepared.maxInsertion, 7);
        EXPECT_EQ(prepared.maxDeletion, 7);
        ASSERT_EQ(withRepeat->indelRepeats.size(), 1u);
        const RepeatSite& repeat = withRepeat->indelRepeats.begin()->second;
        EXPECT_EQ(repeat.position, 100);
        EXPECT_EQ(repeat.end, 110);
        EXPECT_EQ(out.Text(), debug ? "       100        110          1\n" : "");
        EXPECT_TRUE(IndelTesting::LeftAligned(std::cout));
        EXPECT_EQ(prepared.debugCoverage.size(), debug ? 380u : 0u);
        if (debug) {
            EXPECT_EQ(prepared.debugCoverage[200], 1);
        }
    }
}
