// The frame of a read's indel scan: the reference position that each read
// base of the scanned stretch pairs with, as the read's alignment gives it.
// An assembler places a heterozygous read by its calls, which after the
// indel may follow its indel allele: pads over a deletion's bases, or bases
// in the consensus' pad columns of an insertion. Such a read shows the
// reference allele shifted against its own frame; put back in the reference
// frame (its bases on consecutive reference positions across the gap) it
// shows the indel as a read placed without the gap does.
#pragma once

#include <vector>

namespace Tervalion {

// One read base of the scan's walk, in read direction.
struct IndelWalkedBase {
    int readPosition;       // unpadded index, contig orientation
    int referencePosition;  // the reference position it pairs with
    bool observation;       // false: it only supplies its reference letter
};

// The read's own gap over walked bases first..last (indices of walk, first
// at most last): the reference positions it passes there less its bases.
// Positive where the read has pads over reference bases, negative where it
// has bases in the reference's pad columns (which pair with the base before
// them), 0 for a read on consecutive reference positions.
int IndelOwnGap(const std::vector<IndelWalkedBase>& walk, int first, int last);

// Puts walked bases first..last on consecutive reference positions from the
// one of first, step (1 or -1) apart in read direction, and moves every base
// after last by the gap that closes: the read in the reference frame.
void IndelCloseGap(std::vector<IndelWalkedBase>& walk, int first, int last, int step);

}  // namespace Tervalion
