// The padded sequence: building bases and map, the conversions between
// aligned positions and unpadded indices and positions, and its base texts.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TextSequence.h"

using Tervalion::String;
using Tervalion::TextSequence;

namespace {

std::string Text(const String& s)
{
    return std::string(s.data, s.length);
}

// Copies one entry per padded column, pads included, so the whole map can be compared at once; an
// empty sequence gives an empty range.
std::vector<int> MapOf(const TextSequence& seq)
{
    return std::vector<int>(seq.map.get(), seq.map.get() + seq.paddedLength);
}

// Sets orientation and offset along with the bases. Tests call it repeatedly on one object to
// replace the earlier contents.
void Place(TextSequence& seq, const std::string& padded, int offset, bool complemented)
{
    seq.SetPlacement(String("seq"), offset, complemented);
    seq.SetBases(padded);
}

TEST(TextSequence, SetBasesBuildsBasesAndMap)
{
    // A base's map entry is its index counted from 1; a pad's is the negated index of the last
    // base before it, or 0 when there is none. In "aC*gT*" the first pad follows base 2 and gives
    // -2. Only '*' is a pad: '-' and other characters that are no base letters become 'N'.
    struct Case {
        std::string padded;
        std::string bases;
        std::vector<int> map;
    } cases[] = {
        {"aC*gT*", "ACGT", {1, 2, -2, 3, 4, -4}},
        {"*AC", "AC", {0, 1, 2}},
        {"**", "", {0, 0}},
        {"", "", {}},
        {"nN-x9", "NNNNN", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        TextSequence seq;
        seq.SetBases(c.padded);
        EXPECT_EQ(std::string(seq.GetBases()), c.bases) << c.padded;
        EXPECT_EQ(seq.length, static_cast<int>(c.bases.size())) << c.padded;
        EXPECT_EQ(seq.paddedLength, static_cast<int>(c.padded.size())) << c.padded;
        EXPECT_EQ(MapOf(seq), c.map) << c.padded;
        // Base indices run from 1 to length, so the terminator stands at length + 1.
        EXPECT_EQ(seq.bases[seq.length + 1], '\0') << c.padded;
    }
}

TEST(TextSequence, FurtherSetBasesFormsAndCopy)
{
    // The String form upper-cases the String itself; the array form does not
    // upper-case, so lower-case letters become 'N'.
    TextSequence fromString;
    String padded("ac*Gt");
    fromString.SetBases(padded);
    EXPECT_EQ(Text(padded), "AC*GT");
    EXPECT_STREQ(fromString.GetBases(), "ACGT");

    TextSequence fromArray;
    // 'a', 'c' and 't' turn into 'N' while 'G' survives. The pad is still recognised, so the map
    // is the same as for upper-case input.
    fromArray.SetBases("ac*Gt", 5);
    EXPECT_STREQ(fromArray.GetBases(), "NNGN");
    EXPECT_EQ(MapOf(fromArray), (std::vector<int>{1, 2, -2, 3, 4}));

    // A second SetBases replaces the first.
    fromArray.SetBases(std::string("T"));
    EXPECT_STREQ(fromArray.GetBases(), "T");
    EXPECT_EQ(fromArray.paddedLength, 1);

    std::unique_ptr<char[]> copy = fromString.CopyBases();
    EXPECT_STREQ(copy.get(), "ACGT");

    TextSequence empty;
    EXPECT_STREQ(empty.GetBases(), "");
    EXPECT_STREQ(empty.CopyBases().get(), "");
}

TEST(TextSequence, LookupsInContigOrientation)
{
    TextSequence seq;
    // With offset 10 the six columns occupy aligned positions 10 to 15, with pads at 12 and 15.
    Place(seq, "aC*gT*", 10, false);

    EXPECT_FALSE(seq.IsBaseAt(12));
    // The lookup stores the map entry in current even when it answers false for a pad, so current
    // may be negative and must not index bases unchecked.
    EXPECT_EQ(seq.current, -2);
    EXPECT_TRUE(seq.HasCalledBaseAt(11));
    EXPECT_EQ(seq.bases[seq.current], 'C');
    // Outside the sequence current stays as it was.
    EXPECT_FALSE(seq.IsBaseAt(9));
    EXPECT_FALSE(seq.IsBaseAt(16));
    EXPECT_EQ(seq.current, 2);

    // A pad reports the base before it: 12 gives 2, like 11. Positions outside the sequence, 9 and
    // 16, give 0.
    struct Case {
        int aligned;
        int unpadded;
    } cases[] = {{9, 0}, {10, 1}, {11, 2}, {12, 2}, {13, 3}, {14, 4}, {15, 4}, {16, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(seq.GetUnpaddedPosition(c.aligned), c.unpadded) << c.aligned;

    EXPECT_EQ(seq.GetAlignedPosition(3), 13);
    EXPECT_EQ(seq.GetAlignedPosition(4), 14);
    // Indices of zero or less yield the first column instead of an error; only an index above
    // length throws, as 5 does for four bases.
    EXPECT_EQ(seq.GetAlignedPosition(0), 10);
    EXPECT_EQ(seq.GetAlignedPosition(-5), 10);
    try {
        seq.GetAlignedPosition(5);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Position out of range in TextSequence::GetAlignedPosition()");
    }
}

TEST(TextSequence, LookupsInReverseOrientation)
{
    TextSequence seq;
    Place(seq, "aC*gT*", 10, true);
    // Positions count from the right end: the base with index i has position 4 - i + 1, so aligned
    // 13, index 3, gives 2. A pad still reports the base before it in reading direction, which is
    // now the one on its right; 15 has none there and gives 0.
    struct Case {
        int aligned;
        int unpadded;
    } cases[] = {{10, 4}, {11, 3}, {12, 2}, {13, 2}, {14, 1}, {15, 0}, {16, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(seq.GetUnpaddedPosition(c.aligned), c.unpadded) << c.aligned;
    // GetCurrentPosition works from current, so a successful lookup has to come first.
    ASSERT_TRUE(seq.IsBaseAt(13));
    EXPECT_EQ(seq.GetCurrentPosition(), 2);
    // The aligned position of an index is always in contig orientation.
    EXPECT_EQ(seq.GetAlignedPosition(1), 10);

    TextSequence leadingPad;
    Place(leadingPad, "*AC", 0, false);
    EXPECT_EQ(leadingPad.GetUnpaddedPosition(0), 0);
    // Same bases, other orientation: the leading pad now follows a base in reading direction and
    // reports position 2 instead of 0.
    Place(leadingPad, "*AC", 0, true);
    EXPECT_EQ(leadingPad.GetUnpaddedPosition(0), 2);
}

TEST(TextSequence, UndeterminedBasesAreBasesButNotCalled)
{
    TextSequence seq;
    // The std::string form upper-cases its input, so both 'n' and 'N' are stored as 'N'.
    Place(seq, "AnN", 0, false);
    for (int p : {1, 2}) {
        EXPECT_TRUE(seq.IsBaseAt(p)) << p;
        EXPECT_FALSE(seq.HasCalledBaseAt(p)) << p;
    }
    EXPECT_TRUE(seq.HasCalledBaseAt(0));
}

TEST(TextSequence, EmptySequenceHasNoPosition)
{
    // No placement and no bases are set. Lookups answer false or 0, flanks are filled with dashes
    // to the full width, and the text between two positions is emptied.
    TextSequence seq;
    EXPECT_FALSE(seq.IsBaseAt(0));
    EXPECT_EQ(seq.GetUnpaddedPosition(0), 0);
    EXPECT_THROW(seq.GetAlignedPosition(1), std::out_of_range);
    String left, right;
    seq.GetFlankingBases(left, right, 0, 0, 3);
    EXPECT_EQ(Text(left), "---");
    EXPECT_EQ(Text(right), "---");
    String out("x");
    seq.GetBasesBetween(out, 0, 5);
    EXPECT_EQ(Text(out), "");
}

TEST(TextSequence, FlankingBases)
{
    TextSequence seq;
    Place(seq, "ACGTACGTAC", 0, false);
    // The range first to last belongs to neither flank: around 4 with width 3 the left one is
    // columns 1 to 3 and the right one 5 to 7. Missing bases become dashes on the outer side,
    // keeping real bases next to the range. If either end of the range lies outside the sequence,
    // both flanks are all dashes.
    struct Case {
        int first;
        int last;
        int width;
        std::string left;
        std::string right;
    } cases[] = {
        {4, 4, 3, "CGT", "CGT"},
        {1, 1, 3, "--A", "GTA"},
        {9, 9, 3, "GTA", "---"},
        {0, 0, 3, "---", "CGT"},
        {2, 6, 2, "AC", "TA"},
        {-1, 4, 3, "---", "---"},
        {4, 10, 3, "---", "---"},
        {4, 4, 0, "", ""},
        {3, 3, 20, "-----------------ACG", "ACGTAC--------------"},
    };
    for (const Case& c : cases) {
        String left("old"), right("old");
        seq.GetFlankingBases(left, right, c.first, c.last, c.width);
        EXPECT_EQ(Text(left), c.left) << c.first << ".." << c.last;
        EXPECT_EQ(Text(right), c.right) << c.first << ".." << c.last;
    }

    // A pad counts as the base after it, on both sides.
    Place(seq, "AC*GT", 0, false);
    String left, right;
    // The pad in column 2 stands for the 'G' after it. The flanks are taken around that 'G', which
    // itself appears in neither.
    seq.GetFlankingBases(left, right, 2, 2, 2);
    EXPECT_EQ(Text(left), "AC");
    EXPECT_EQ(Text(right), "T-");
}

TEST(TextSequence, BasesBetweenSkipsPadsAndClamps)
{
    TextSequence seq;
    Place(seq, "*AC*GT*", 10, false);
    // Both bounds are inclusive. With offset 10 the bases stand at 11, 12, 14 and 15, and the pads
    // at 10, 13 and 16.
    struct Case {
        int first;
        int last;
        std::string bases;
    } cases[] = {
        {12, 15, "CGT"},    // the plain case
        {11, 15, "ACGT"},
        {13, 13, ""},       // a pad alone adds nothing
        {13, 14, "G"},      // a pad at the start
        {12, 13, "C"},      // a pad at the end
        {10, 16, "ACGT"},   // pads at both ends
        {5, 12, "AC"},      // clamped at the start
        {14, 40, "GT"},     // clamped at the end
        {0, 9, ""},         // wholly before
        {17, 20, ""},       // wholly after
        {14, 12, ""},       // first after last
    };
    for (const Case& c : cases) {
        // Starts with old text so that the empty results prove the output is cleared, not just
        // left alone.
        String out("old");
        seq.GetBasesBetween(out, c.first, c.last);
        EXPECT_EQ(Text(out), c.bases) << c.first << ".." << c.last;
    }
}

TEST(TextSequence, ShiftedPosition)
{
    TextSequence seq;
    // The shift counts bases, not columns, so two bases on from 10 is 13, across the pad at 12.
    // With offset 10 no real position is 0, which keeps the failure value distinct.
    Place(seq, "AC*GT", 10, false);
    EXPECT_EQ(seq.GetShiftedPosition(10, 2), 13);   // base 1 to base 3
    EXPECT_EQ(seq.GetShiftedPosition(13, -2), 10);  // base 3 to base 1
    EXPECT_EQ(seq.GetShiftedPosition(10, 3), 0);    // base 4 is the last: not < length
    EXPECT_EQ(seq.GetShiftedPosition(11, -2), 0);   // base 0
    EXPECT_EQ(seq.GetShiftedPosition(12, 1), 0);    // a pad holds no base
    EXPECT_EQ(seq.GetShiftedPosition(20, 0), 0);    // outside
}

TEST(TextSequence, WindowBases)
{
    // The window is 200 bases long. Neighbouring letters in the repeated "ACGT" differ, so a
    // window off by one base is noticed.
    std::string text;
    for (int i = 0; i < 450; ++i)
        text += "ACGT"[i % 4];
    TextSequence seq;
    Place(seq, text, 0, false);

    String out("old");
    EXPECT_FALSE(seq.GetWindowBases(out, 198, true));   // base 199: 199 - 199 < 1
    EXPECT_EQ(Text(out), "old");
    ASSERT_TRUE(seq.GetWindowBases(out, 199, true));    // base 200 down to base 1
    ASSERT_EQ(out.length, 200);
    // With true the window is written from the starting base downwards: 'T' from text[199] comes
    // first and 'A' from text[0] last.
    EXPECT_EQ(out.data[0], text[199]);
    EXPECT_EQ(out.data[199], text[0]);

    // The highest start that fits: base 249 gives 249 + 200 = 449, still below the length of 450.
    ASSERT_TRUE(seq.GetWindowBases(out, 248, false));   // bases 249 .. 448
    EXPECT_EQ(Text(out), text.substr(248, 200));
    EXPECT_FALSE(seq.GetWindowBases(out, 249, false));  // 250 + 200 >= 450
    EXPECT_FALSE(seq.GetWindowBases(out, 450, false));  // outside

    // At a pad: the base before it, or the base after it when complemented.
    Place(seq, text.substr(0, 250) + "*" + text.substr(250), 0, false);
    // The pad is column 250, between text[249], a 'C', and text[250], a 'G', so the first letter
    // tells which neighbour was chosen.
    ASSERT_TRUE(seq.GetWindowBases(out, 250, true));
    EXPECT_EQ(out.data[0], text[249]);
    Place(seq, text.substr(0, 250) + "*" + text.substr(250), 0, true);
    ASSERT_TRUE(seq.GetWindowBases(out, 250, true));
    EXPECT_EQ(out.data[0], text[250]);
}

}  // namespace
