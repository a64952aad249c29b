// The read record: its initial state, the lookup family and its cache, the
// conversions between aligned positions, unpadded indices and read positions
// in both orientations, the clip in read orientation, the sample identifier,
// the call score and the small base helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ModelTesting.h"
#include "Sequence.h"
#include "TextSequence.h"

using ModelTesting::MakeRead;
using Tervalion::Sequence;
using Tervalion::String;

namespace {

std::string Text(const String& s)
{
    return std::string(s.data, s.length);
}

TEST(Sequence, EveryFieldStartsSet)
{
    Sequence read(nullptr);
    EXPECT_EQ(read.run, nullptr);
    EXPECT_EQ(read.nameIndex, 0);
    EXPECT_EQ(read.acePosition, 0);
    EXPECT_EQ(read.phdFile.length, 0);
    EXPECT_FALSE(read.phdLoaded);
    EXPECT_EQ(read.length, 0);
    EXPECT_EQ(read.paddedLength, 0);
    EXPECT_EQ(read.paddedToUnpadded, nullptr);
    EXPECT_EQ(read.quality, nullptr);
    EXPECT_EQ(read.phdPeak, nullptr);
    EXPECT_EQ(read.rawSecondBase, nullptr);
    EXPECT_EQ(read.alignedStart, 0);
    EXPECT_EQ(read.firstAligned, 0);
    EXPECT_EQ(read.endAligned, 0);
    EXPECT_EQ(read.clipStart, 1);
    EXPECT_EQ(read.clipEnd, 0);
    EXPECT_EQ(read.meanQuality, 0);
    EXPECT_FALSE(read.complemented);
    EXPECT_TRUE(read.usable);
    EXPECT_FALSE(read.indelGenotyped);
    EXPECT_EQ(read.contig, nullptr);
    EXPECT_EQ(read.strandSums[0], nullptr);
    EXPECT_EQ(read.strandSums[1], nullptr);
    EXPECT_EQ(read.currentAligned, 0);
    EXPECT_EQ(read.currentIndex, 0);
    EXPECT_EQ(read.hetScore, 0.0f);
    EXPECT_EQ(read.homScore, 0.0f);
    // Every per-base array: lower bound 0 and one zero element.
    EXPECT_EQ(read.base.lowerBound, 0);
    ASSERT_EQ(read.base.data.size(), 1u);
    EXPECT_EQ(read.base[0], '\0');
    ASSERT_EQ(read.logSecondCopy.data.size(), 1u);
    EXPECT_EQ(read.logSecondCopy[0], 0.0f);
    // A read with no bases spans nothing.
    EXPECT_FALSE(read.SpansPosition(0));
    EXPECT_EQ(read.GetUnpaddedIndex(0), -1);
    EXPECT_EQ(read.GetReadPosition(0), 0);
}

TEST(Sequence, FileOffsetsBeyondTwoGibibytes)
{
    Sequence read(nullptr);
    read.acePosition = (std::int64_t{1} << 32) + 7;
    EXPECT_EQ(read.acePosition, 4294967303LL);
}

TEST(Sequence, OffsetArrayReset)
{
    Tervalion::OffsetArray<int> array;
    array.Reset(1, 4);
    EXPECT_EQ(array.lowerBound, 1);
    EXPECT_EQ(array.data.size(), 4u);
    array[4] = 9;
    EXPECT_EQ(array.data[3], 9);
    // Reducing gives the storage back.
    array.Reset(0, 1);
    EXPECT_EQ(array.data.size(), 1u);
    EXPECT_EQ(array.data.capacity(), 1u);
    EXPECT_EQ(array[0], 0);
}

TEST(Sequence, SetPlacementTakesTheNameUpToItsNul)
{
    Sequence read(nullptr);
    String name("abc");
    name.data[1] = '\0';
    read.SetPlacement(name, -4, true, nullptr);
    EXPECT_EQ(read.name, "a");
    EXPECT_EQ(read.alignedStart, -4);
    EXPECT_TRUE(read.complemented);
}

// The read 'AC*GT' at 10 (map 1, 2, -2, 3, 4) with clip 2 to 4.
std::unique_ptr<Sequence> ClippedRead(bool complemented)
{
    auto read = MakeRead("AC*GT", 10, complemented);
    read->clipStart = 2;
    read->clipEnd = 4;
    return read;
}

TEST(Sequence, LookupFamilyAndItsCache)
{
    auto read = ClippedRead(false);
    struct Case {
        int aligned;
        bool called, calledIndexSet;
        int calledIndex;
        bool usable;
        int usableIndex;
        bool spans;
        int spansIndex;
    } cases[] = {
        // aligned  called     index  usable index  spans index
        {10, true, true, 1, false, 1, true, 1},    // base 1 lies outside the clip
        {11, true, true, 2, true, 2, true, 2},
        {12, false, true, -2, false, 2, true, 2},  // the pad after base 2
        {13, true, true, 3, true, 3, true, 3},
        {9, false, false, 0, false, 0, false, 0},  // outside: the index stays
        {15, false, false, 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        read->currentIndex = 77;
        EXPECT_EQ(read->HasCalledBaseAt(c.aligned), c.called) << c.aligned;
        EXPECT_EQ(read->currentAligned, c.aligned);
        EXPECT_EQ(read->currentIndex, c.calledIndexSet ? c.calledIndex : 77) << c.aligned;

        read->currentIndex = 77;
        EXPECT_EQ(read->HasUsableBaseAt(c.aligned), c.usable) << c.aligned;
        EXPECT_EQ(read->currentAligned, c.aligned);
        EXPECT_EQ(read->currentIndex, c.calledIndexSet ? c.usableIndex : 77) << c.aligned;

        read->currentIndex = 77;
        EXPECT_EQ(read->SpansPosition(c.aligned), c.spans) << c.aligned;
        EXPECT_EQ(read->currentIndex, c.calledIndexSet ? c.spansIndex : 77) << c.aligned;
    }

    // A pad before the first base spans nothing; 'N' is no called base.
    auto leading = MakeRead("*AN", 0);
    EXPECT_FALSE(leading->SpansPosition(0));
    EXPECT_EQ(leading->currentIndex, 0);
    EXPECT_FALSE(leading->HasCalledBaseAt(2));
    EXPECT_FALSE(leading->HasUsableBaseAt(2));
    EXPECT_FALSE(leading->SpansPosition(2));
}

TEST(Sequence, UnpaddedIndexAndReadPosition)
{
    auto forward = ClippedRead(false);
    auto reverse = ClippedRead(true);
    struct Case {
        int aligned;
        int index;
        int forwardPosition;
        int reversePosition;
    } cases[] = {
        {10, 1, 1, 4},
        {11, 2, 2, 3},
        {12, 3, 2, 2},  // the pad: the base after it; the base before it in read order
        {13, 3, 3, 2},
        {14, 4, 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forward->GetUnpaddedIndex(c.aligned), c.index) << c.aligned;
        EXPECT_EQ(forward->GetReadPosition(c.aligned), c.forwardPosition) << c.aligned;
        EXPECT_EQ(reverse->GetReadPosition(c.aligned), c.reversePosition) << c.aligned;
    }
    EXPECT_EQ(forward->GetUnpaddedIndex(15), -1);
    EXPECT_EQ(forward->GetUnpaddedIndex(9), -1);

    // Pads at the ends of complemented reads.
    auto leading = MakeRead("*ACG", 0, true);
    EXPECT_EQ(leading->GetReadPosition(0), 3);
    auto trailing = MakeRead("ACG*", 0, true);
    EXPECT_EQ(trailing->GetReadPosition(3), 0);
    auto forwardLeading = MakeRead("*ACG", 0, false);
    EXPECT_EQ(forwardLeading->GetReadPosition(0), 0);

    // The lookups of the reverse read count in read orientation too.
    ASSERT_TRUE(reverse->HasUsableBaseAt(13));
    EXPECT_EQ(reverse->GetCurrentReadPosition(), 2);
}

TEST(Sequence, ReadPositionOutsideTheReadIsThatOfTheNearestEnd)
{
    auto forward = ClippedRead(false);
    auto reverse = ClippedRead(true);
    struct Case {
        int aligned;
        int forwardPosition;
        int reversePosition;
    } cases[] = {{9, 1, 4}, {-1000, 1, 4}, {15, 4, 1}, {2147483647, 4, 1}, {-2147483647 - 1, 1, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(forward->GetReadPosition(c.aligned), c.forwardPosition) << c.aligned;
        EXPECT_EQ(reverse->GetReadPosition(c.aligned), c.reversePosition) << c.aligned;
    }
    // A trailing pad of a forward read is its nearest end: the base before it.
    auto trailing = MakeRead("AC*", 0, false);
    EXPECT_EQ(trailing->GetReadPosition(7), 2);
}

TEST(Sequence, AlignedPositionOfAnIndex)
{
    auto read = ClippedRead(false);
    struct Case {
        int index;
        int aligned;
    } cases[] = {
        {1, 10}, {2, 11}, {3, 13}, {4, 14},
        {5, 15}, {7, 16},                // above n: the larger of index - 1 and the padded length
        {0, 10}, {-3, 10}, {-2147483647 - 1, 10},  // below 1: base 1, the nearest end
    };
    for (const Case& c : cases)
        EXPECT_EQ(read->GetAlignedPosition(c.index), c.aligned) << c.index;

    // Without bases an index below 1 reads nothing either.
    Sequence empty(nullptr);
    empty.alignedStart = 5;
    EXPECT_EQ(empty.GetAlignedPosition(0), 5);
}

TEST(Sequence, ClipInReadOrientation)
{
    struct Case {
        int clipStart, clipEnd;
        bool complemented;
        int start, end;
    } cases[] = {
        {2, 4, false, 2, 4},
        {2, 4, true, 1, 3},
        {1, 0, false, 1, 0},  // an unusable read
        {1, 0, true, 1, 4},
        {0, 3, true, 2, 3},   // a clip start of 0 keeps the clip end
    };
    for (const Case& c : cases) {
        auto read = MakeRead("ACGT", 0, c.complemented);
        read->clipStart = c.clipStart;
        read->clipEnd = c.clipEnd;
        EXPECT_EQ(read->GetClipStart(), c.start) << c.clipStart << ".." << c.clipEnd;
        EXPECT_EQ(read->GetClipEnd(), c.end) << c.clipStart << ".." << c.clipEnd;
    }
    auto unusable = MakeRead("ACGT", 0, false);
    unusable->clipEnd = 0;
    for (int p = -1; p <= 4; ++p)
        EXPECT_FALSE(unusable->HasUsableBaseAt(p)) << p;
}

TEST(Sequence, SourceIdentifiers)
{
    struct Case {
        std::string name;
        char lengthOrSeparator;
        int start;
        std::string id;
    } cases[] = {
        {"abc_s1_01", '_', -1, "_s1_"},
        {"abc_s1_01", 2, 4, "s1"},
        {"abc_s1_01", 2, 7, "01"},
        {"abc_s1_01", 2, 8, ""},     // would run past the end
        {"abc_s1_01", '.', -1, ""},
        {"abc_s1", '_', -1, ""},     // only one separator
        {"abc_s1_", '_', -1, "_s1_"},
        {"abc_", '_', -1, ""},       // the only separator is the last character
        {"S01a", 3, 0, "S01"},
        {"S0", 3, 0, ""},
        {"abc", 0, 0, ""},
    };
    for (const Case& c : cases) {
        auto read = MakeRead("A", 0, false, c.name);
        EXPECT_EQ(Text(read->GetSourceId(c.lengthOrSeparator, c.start)), c.id)
            << c.name << " " << int(c.lengthOrSeparator) << " " << c.start;
    }
}

TEST(Sequence, MatchesSourceId)
{
    auto read = MakeRead("A", 0, false, "abc_s1_01");
    struct Case {
        std::string id;
        int start;
        bool matches;
    } cases[] = {
        {"s1", 4, true},  {"s1", 8, false}, {"s1", 9, false}, {"s1", 5, false},
        {"_s1_", -1, true}, {"s2", -1, false}, {"", -1, false}, {"", 2, true},
        {"", 9, false},   {"01", 7, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read->MatchesSourceId(String(c.id), c.start), c.matches) << c.id << " " << c.start;
}

TEST(Sequence, CallScoreRounding)
{
    auto read = MakeRead("ACGT", 0);
    struct Case {
        float callScore;
        int score;
    } cases[] = {{0.5f, 50}, {0.999f, 99}, {1.0f, 99}, {0.0f, 0},
                   // 100 x 0.57f is 56.99999928 in double, 57 once rounded to a float
                   {0.57f, 57}, {0.0099999f, 0}};
    for (const Case& c : cases) {
        read->callScore[2] = c.callScore;
        ASSERT_TRUE(read->HasCalledBaseAt(1));
        EXPECT_EQ(read->GetCallScore(), c.score) << c.callScore;
    }
}

TEST(Sequence, NameOrderIsByteOrder)
{
    auto r10 = MakeRead("A", 0, false, "R10");
    auto r9 = MakeRead("A", 0, false, "R9");
    auto z1 = MakeRead("A", 0, false, "Z1");
    auto a1 = MakeRead("A", 0, false, "a1");
    EXPECT_TRUE(Sequence::CompareByName(r10.get(), r9.get()));
    EXPECT_FALSE(Sequence::CompareByName(r9.get(), r10.get()));
    EXPECT_TRUE(Sequence::CompareByName(z1.get(), a1.get()));
    EXPECT_FALSE(Sequence::CompareByName(a1.get(), a1.get()));

    auto early = MakeRead("A", -3);
    auto late = MakeRead("A", 2);
    EXPECT_TRUE(Sequence::CompareByStart(early.get(), late.get()));
    EXPECT_FALSE(Sequence::CompareByStart(late.get(), early.get()));
}

TEST(Sequence, CurrentBaseAccessors)
{
    auto read = MakeRead("AC*GT", 10, true);
    read->secondBase[2] = 'g';
    read->hetScore = 1.5f;
    read->homScore = -2.5f;
    ASSERT_TRUE(read->HasCalledBaseAt(11));
    char primary = 0, secondary = 0;
    read->GetCalledBases(primary, secondary);
    EXPECT_EQ(primary, 'C');
    EXPECT_EQ(secondary, 'g');
    float het = 0, hom = 0;
    read->GetSiteScores(het, hom);
    EXPECT_EQ(het, 1.5f);
    EXPECT_EQ(hom, -2.5f);
    EXPECT_EQ(read->GetCurrentReadPosition(), 3);
}

TEST(Sequence, MoveToPosition)
{
    auto read = MakeRead("AC*GT", 10);
    EXPECT_EQ(read->MoveToPosition(12), 3);
    EXPECT_EQ(read->currentAligned, 12);
    EXPECT_EQ(read->currentIndex, 3);
    EXPECT_EQ(read->MoveToPosition(30), -1);
    EXPECT_EQ(read->currentIndex, -1);
}

TEST(Sequence, NeighbourQuality)
{
    auto read = MakeRead("ACGTACGTACGTACGT", 0);
    for (int k = 1; k <= 16; ++k)
        read->quality[k] = static_cast<signed char>(k);
    // Base 8: 6..1 on the left (6 of them), 10..15 on the right.
    read->MoveToPosition(7);
    EXPECT_DOUBLE_EQ(read->GetNeighbourQuality(), (21.0 + 75.0) / 12);
    // Base 2: nothing on the left, 4..9 on the right.
    read->MoveToPosition(1);
    EXPECT_DOUBLE_EQ(read->GetNeighbourQuality(), 39.0 / 6);
    auto tiny = MakeRead("AC", 0);
    tiny->MoveToPosition(0);
    EXPECT_EQ(tiny->GetNeighbourQuality(), 0.0);
}

TEST(Sequence, PhdBaseOfAReadPosition)
{
    auto read = MakeRead("ACG", 0, true);
    read->phdBase.reset(new char[5]());
    read->phdQuality.reset(new signed char[5]());
    read->phdPeak.reset(new int[5]());
    read->phdBase[1] = 'C';
    read->phdQuality[1] = 91;
    read->phdPeak[1] = 120;
    read->phdPeak[3] = 300;
    char base = 0;
    int quality = 0, peak = 0;
    read->GetPhdBase(1, base, quality, peak);
    EXPECT_EQ(base, 'C');
    EXPECT_EQ(quality, 91);
    EXPECT_EQ(peak, 120);
    // The peak of base index 1 of a complemented read is that of read position 3.
    EXPECT_EQ(read->GetPeakPosition(1), 300);
    EXPECT_EQ(read->GetPeakPosition(3), 120);
}

TEST(Sequence, AppendBases)
{
    auto read = MakeRead("AC*GTA", 0);  // bases 1..5 = A C G T A
    String out;
    // Forwards from base 3: false when k + count > n.
    EXPECT_TRUE(read->AppendBases(out, 3, 2, false));
    EXPECT_EQ(Text(out), "GT");
    EXPECT_FALSE(read->AppendBases(out, 3, 3, false));
    EXPECT_EQ(Text(out), "GT");
    // Backwards from base 3: 3, 2, 1; false when count > k.
    out.Clear();
    EXPECT_TRUE(read->AppendBases(out, 3, 3, true));
    EXPECT_EQ(Text(out), "GCA");
    EXPECT_FALSE(read->AppendBases(out, 3, 4, true));
    // At the pad: the base after it going backwards, before it going forwards.
    out.Clear();
    EXPECT_TRUE(read->AppendBases(out, 2, 2, true));
    EXPECT_EQ(Text(out), "GC");
    out.Clear();
    EXPECT_TRUE(read->AppendBases(out, 2, 2, false));
    EXPECT_EQ(Text(out), "CG");
    // Outside the read, and pads with no base on the walk's side.
    EXPECT_FALSE(read->AppendBases(out, 6, 1, false));
    EXPECT_FALSE(read->AppendBases(out, -1, 1, true));
    auto padded = MakeRead("*A*", 0);
    EXPECT_FALSE(padded->AppendBases(out, 0, 0, false));
    EXPECT_FALSE(padded->AppendBases(out, 2, 1, true));
}

TEST(Sequence, AppendAlleles)
{
    auto read = MakeRead("ACGTA", 0);
    read->secondBase[2] = 'T';
    read->ampRatio[2] = 0.25f;
    read->secondBase[3] = 'A';
    read->ampRatio[3] = 0.2f;
    String primary, alleles;
    EXPECT_TRUE(read->AppendAlleles(primary, alleles, 1, 3));
    EXPECT_EQ(Text(primary), "CGT");
    EXPECT_EQ(Text(alleles), "TGT");

    // A complemented read goes backwards.
    read->complemented = true;
    primary.Clear();
    alleles.Clear();
    EXPECT_TRUE(read->AppendAlleles(primary, alleles, 2, 3));
    EXPECT_EQ(Text(primary), "GCA");
    EXPECT_EQ(Text(alleles), "GTA");
    EXPECT_FALSE(read->AppendAlleles(primary, alleles, 2, 4));
}

TEST(Sequence, ClipAtReferencePosition)
{
    Tervalion::TextSequence reference;
    reference.SetPlacement(String("ref"), 0, false);
    reference.SetBases(std::string("ACGTACGT"));

    auto forward = MakeRead("GTAC", 2);
    EXPECT_EQ(forward->ClipAtReferencePosition(5, reference), 3);
    EXPECT_EQ(forward->clipEnd, 3);
    EXPECT_EQ(forward->clipStart, 1);

    auto reverse = MakeRead("GTAC", 2, true);
    EXPECT_EQ(reverse->ClipAtReferencePosition(5, reference), 2);
    EXPECT_EQ(reverse->clipStart, 3);
    EXPECT_EQ(reverse->clipEnd, 4);

    EXPECT_THROW(forward->ClipAtReferencePosition(9, reference), std::out_of_range);
}

}  // namespace
