// Which second peaks the indel scan takes as evidence of a second allele.
// A converter names a second base at nearly every base of a real trace (the
// strongest other channel with any peak), mostly shadows of a few percent of
// the call's height. The likelihood tables expect a single-allele base to show
// no second base about as often as real traces do when only peaks of at least
// kSignificantSecondPeak times the called channel's height count (the fit and
// its figures: detect/indel/tables/second_peaks.md).
#pragma once

#include "IndelLikelihoodTable.h"
#include "Sequence.h"

namespace Tervalion {

// A second peak counts from this share of the called channel's height on.
constexpr double kSignificantSecondPeak = 0.3;

// The height of a trace channel ('A', 'C', 'G' or 'T') at unpadded index pos; 0 otherwise.
inline int IndelChannelHeight(const Sequence& read, char letter, int pos)
{
    switch (letter) {
    case 'A': return read.ampA[pos];
    case 'C': return read.ampC[pos];
    case 'G': return read.ampG[pos];
    case 'T': return read.ampT[pos];
    default: return 0;
    }
}

// The second base of the indel scan's observed code at pos: the loaded second
// base (after IndelLetter) where its channel is at least kSignificantSecondPeak
// times as high as the called base's channel, else 'N'.
inline char IndelSecondBase(const Sequence& read, int pos)
{
    const char second = IndelLetter(read.rawSecondBase[pos]);
    if (second == 'N')
        return 'N';
    const double called = IndelChannelHeight(read, IndelLetter(read.base[pos]), pos);
    return IndelChannelHeight(read, second, pos) >= kSignificantSecondPeak * called ? second : 'N';
}

}  // namespace Tervalion
