// The questions the indel genotyping asks of a read's alignment around a
// locus: a called base in a range, and over a window of reference positions
// the net inserted bases and the alignment breaks with their peak spacing.
#include "Sequence.h"

#include <algorithm>
#include <cstdlib>

#include "TextSequence.h"

namespace Tervalion {

namespace {

// The statistics keep this many reference positions clear of each clip end.
constexpr int kClipMargin = 2;
constexpr int kMinWindow = 3;
// A break's neighbourhood: up to this many bases on each side.
constexpr int kBreakReach = 5;

// The window of reference positions [first, end) inside the read's clip.
struct Window {
    int first;
    int end;
    int Length() const { return end - first; }
    bool Valid() const { return Length() >= kMinWindow; }
};

// The read base (contig orientation) at reference position u; at a read pad
// the base before it in sequencing direction.
int BaseAt(const Sequence& read, const TextSequence& reference, int u) {
    const int r = read.GetReadPosition(reference.GetAlignedPosition(u));
    return read.complemented ? read.length - r + 1 : r;
}

// The reference position of read base i; at a reference pad the base before it.
int ReferenceAt(const Sequence& read, const TextSequence& reference, int i) {
    return reference.GetUnpaddedPosition(read.GetAlignedPosition(i));
}

Window LimitToClip(const Sequence& read, const TextSequence& reference, int start, int length) {
    const int a = ReferenceAt(read, reference, read.clipStart);
    const int b = ReferenceAt(read, reference, read.clipEnd);
    return {std::max(start, a + kClipMargin), std::min(start + length, b - kClipMargin)};
}

// trunc(sum of the qualities at the window's read bases / window length).
int WindowQuality(const Sequence& read, const TextSequence& reference, const Window& w) {
    long long sum = 0;
    for (int u = w.first; u < w.end; ++u)
        sum += read.quality[BaseAt(read, reference, u)];
    return static_cast<int>(sum / w.Length());
}

}  // namespace

bool Sequence::HasCalledBaseIn(int from, int to, const TextSequence& reference) {
    for (int u = from; u < to; ++u)
        if (SpansPosition(reference.GetAlignedPosition(u)))
            return true;
    return false;
}

GapStats Sequence::ComputeGapStats(int start, int windowLength, const TextSequence& reference) const {
    GapStats stats;
    const Window w = LimitToClip(*this, reference, start, windowLength);
    if (!w.Valid()) {
        stats.insertionQuality = -1;
        return stats;
    }
    stats.valid = true;
    stats.meanQuality = WindowQuality(*this, reference, w);
    // Reference positions without a new read base: deleted from the read.
    int deleted = 0;
    int previous = BaseAt(*this, reference, w.first);
    for (int u = w.first + 1; u < w.end; ++u) {
        const int i = BaseAt(*this, reference, u);
        if (i == previous)
            ++deleted;
        previous = i;
    }
    // Read bases without a new reference position: inserted. The walk ends
    // at the read's last base, whatever the window's length.
    int inserted = 0;
    long long insertedQuality = 0;
    const int i0 = BaseAt(*this, reference, w.first);
    const int last = std::min(i0 + w.Length() - 1, length);
    int previousRef = ReferenceAt(*this, reference, i0);
    for (int i = i0 + 1; i <= last; ++i) {
        const int ref = ReferenceAt(*this, reference, i);
        if (ref == previousRef) {
            ++inserted;
            insertedQuality += quality[i];
        }
        previousRef = ref;
    }
    stats.netInsertions = std::max(inserted - deleted, 0);
    stats.insertionQuality = stats.netInsertions > 0 ? static_cast<int>(insertedQuality / inserted) : 0;
    return stats;
}

SpacingStats Sequence::ComputeSpacingStats(int start, int windowLength, const TextSequence& reference) const {
    SpacingStats stats;
    const Window w = LimitToClip(*this, reference, start, windowLength);
    if (!w.Valid())
        return stats;
    stats.valid = true;
    stats.meanQuality = WindowQuality(*this, reference, w);
    long long qualitySum = 0;
    double ratioSum = 0.0;
    int previous = BaseAt(*this, reference, w.first);
    for (int u = w.first + 1; u < w.end; ++u) {
        const int i = BaseAt(*this, reference, u);
        const bool isBreak = i != previous + 1;
        previous = i;
        if (!isBreak)
            continue;
        ++stats.gapCount;
        const int lo = i <= 1 ? i : std::max(i - kBreakReach, 1);
        const int hi = i >= length - 2 ? i : std::min(i + kBreakReach, length - 2);
        long long sum = 0;
        for (int j = lo; j <= hi; ++j)
            sum += quality[j];
        qualitySum += sum / (hi - lo + 1);
        long long smallest = 99999, largest = 0;
        for (int j = lo + 1; j <= hi; ++j) {
            const long long d = std::llabs(static_cast<long long>(GetPeakPosition(j)) - GetPeakPosition(j - 1));
            if (d > 0) {
                smallest = std::min(smallest, d);
                largest = std::max(largest, d);
            }
        }
        ratioSum += static_cast<double>(smallest) / (static_cast<double>(largest) + 0.0001);
    }
    if (stats.gapCount > 0) {
        stats.gapQuality = static_cast<int>(qualitySum / stats.gapCount);
        stats.spacingRatio = ratioSum / stats.gapCount;
    }
    return stats;
}

}  // namespace Tervalion
