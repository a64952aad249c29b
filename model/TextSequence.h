// A padded sequence without trace data: a contig's consensus or its reference.
// It keeps the unpadded bases and, per padded index, the unpadded index of the
// base there, and converts between the two coordinate systems of the analysis:
//
//   aligned position   0-based column of the contig; padded index i of a
//                      sequence placed at offset s lies at aligned s + i
//   unpadded index k   1-based number of a base, counted in contig orientation
//   unpadded position  k, or length - k + 1 for a complemented sequence
//
// map[i] is k for the base at padded index i and -j for a pad that follows j
// bases (0 for a pad before the first base). The pipelines and the repeat
// finders read bases, map, length, paddedLength and offset directly.
#pragma once

#include <memory>
#include <string>

#include "String.h"

namespace Tervalion {

class TextSequence {
public:
    // ---- Construction: empty, no bases; every position lies outside ----
    TextSequence() = default;
    ~TextSequence() = default;
    TextSequence(const TextSequence&) = delete;
    TextSequence& operator=(const TextSequence&) = delete;

    // ---- Filling (once per contig, by the ACE reader) ----
    // The name becomes name's text up to its first NUL; stores offset and complemented.
    void SetPlacement(const String& name, int offset, bool complemented);
    // Builds bases, map, length and paddedLength from a padded text: '*' is a
    // pad; every other character is a base, upper-cased, and anything but
    // A, C, G, T becomes 'N'. Replaces what an earlier call built.
    void SetBases(const std::string& padded);
    // The same after upper-casing padded in place.
    void SetBases(String& padded);
    // The same from count characters of padded, without upper-casing (so a
    // lower-case letter becomes 'N').
    void SetBases(const char* padded, int count);

    // ---- Lookups from an aligned position ----
    // Whether a base (not a pad) lies there; inside the sequence current
    // becomes the map value, outside it is unchanged.
    bool IsBaseAt(int aligned);
    // As IsBaseAt, but true only for a base other than 'N'. After either has
    // returned true, bases[current] is the base at that position.
    bool HasCalledBaseAt(int aligned);
    // The base there when HasCalledBaseAt would be true, else 'N'; current
    // stays as it was, so threads may look up at the same time.
    char CalledBaseAt(int aligned) const;
    // current as an unpadded position (after a lookup that returned true).
    int GetCurrentPosition() const;
    // The unpadded position of the base there; a pad gives the base before it
    // in the sequence's own orientation (0 when there is none); 0 outside.
    int GetUnpaddedPosition(int aligned) const;
    // For a base k there: the aligned position of base k + delta when
    // 1 <= k + delta < length, else 0; 0 at a pad or outside.
    int GetShiftedPosition(int aligned, int delta) const;

    // ---- Lookups from an unpadded index (contig orientation) ----
    // The aligned position of base unpadded; below 1 counts as 1. Throws
    // std::out_of_range ("Position out of range in
    // TextSequence::GetAlignedPosition()") above length.
    int GetAlignedPosition(int unpadded) const;

    // ---- Texts of bases ----
    // left: the width bases before the base at first, right: the width bases
    // after the base at last, each filled up with '-' where the sequence ends;
    // a pad counts as the base after it; all '-' when either position lies
    // outside; two empty texts for width 0.
    void GetFlankingBases(String& left, String& right, int first, int last, int width) const;
    // out becomes the bases at the positions from first to last, both
    // included, that lie inside the sequence: pads (at either end or inside)
    // add nothing, and first after last, or a range wholly outside, gives "".
    void GetBasesBetween(String& out, int first, int last) const;
    // The 200 bases around the base k at aligned (a pad counts as the base
    // after it when complemented, before it otherwise): with before, bases k
    // down to k - 199 (false when k - 199 < 1); else k up to k + 199 (false
    // when k + 200 >= length). False outside; out is then unchanged.
    bool GetWindowBases(String& out, int aligned, bool before) const;
    // The bases as a NUL-terminated text ("" before SetBases).
    const char* GetBases() const;
    // A new copy of the bases with a terminating NUL.
    std::unique_ptr<char[]> CopyBases() const;

    // ---- The record ----
    std::string name;               // contig name (consensus) or reference read name
    // bases[1] to bases[length]: 'A', 'C', 'G', 'T' or 'N' in contig order;
    // bases[length + 1] is NUL; bases[0] is unused. Null before SetBases.
    std::unique_ptr<char[]> bases;
    std::unique_ptr<int[]> map;     // per padded index: k for a base, -j for a pad after j bases
    int length = 0;                 // number of bases
    int paddedLength = 0;           // number of characters of the padded text
    int offset = 0;                 // aligned position of padded index 0
    bool complemented = false;      // unpadded positions count from the right end
    int current = 0;                // map value of the last IsBaseAt / HasCalledBaseAt inside

private:
    void Build(const char* padded, int count, bool upperCase);
    // The padded index of aligned, or -1 outside the sequence.
    int IndexOf(int aligned) const;
};

// ---- The lookups that run at every column, inline ----

inline int TextSequence::IndexOf(int aligned) const
{
    long long i = static_cast<long long>(aligned) - offset;
    return i >= 0 && i < paddedLength ? static_cast<int>(i) : -1;
}

inline bool TextSequence::IsBaseAt(int aligned)
{
    int i = IndexOf(aligned);
    if (i < 0)
        return false;
    current = map[i];
    return current > 0;
}

inline bool TextSequence::HasCalledBaseAt(int aligned)
{
    return IsBaseAt(aligned) && bases[current] != 'N';
}

inline char TextSequence::CalledBaseAt(int aligned) const
{
    int i = IndexOf(aligned);
    if (i < 0 || map[i] <= 0)
        return 'N';
    return bases[map[i]];
}

}  // namespace Tervalion
