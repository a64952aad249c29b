// The part of preparing a read for its contig that follows loading: the
// read's extent in the contig, the quality trimming of its clip, its mean
// clip quality and its base counts. Sequence::PrepareForContig loads the read
// and then hands it here; tests hand it reads whose arrays they filled.
#pragma once

namespace Tervalion {

class Sequence;

// Expects read.contig set and the read loaded. Sets firstAligned and
// endAligned. A read that has no base inside the contig (or reaches beyond
// the positions an int holds) becomes unusable with clip 1..0 and a warning
// that names it and its AF start. Then, for a usable read, narrows its clip by a window of
// `window` qualities that must sum to window x minQuality and by the edge
// quality trunc(0.75 x minQuality), sets meanQuality and adds 2 for the
// primary and 1 for the secondary base at each usable position to the
// contig's counts. A read that is not usable, has no more than window bases,
// has no window reaching the threshold, whose window would reach outside its
// bases, or whose trimmed clip is empty becomes unusable with clip 1..0 (and
// "Warning: invalid sequence " with its name at verbosity 1 and above).
void FinishPreparation(Sequence& read, int minQuality, int window);

}  // namespace Tervalion
