// The per-read indel likelihood: how far a read is fit for the scan, and the
// scan itself, which weighs the read's calls and secondary peaks under the
// reference alone against a heterozygous shift at every breakpoint.
#include "Sequence.h"

#include <algorithm>
#include <cstdlib>

#include "BaseCodeTable.h"
#include "IndelDetector.h"
#include "IndelReadFrame.h"
#include "IndelReadScore.h"
#include "IndelSecondPeak.h"
#include "IndelShiftSearch.h"
#include "IndelTraceEvidence.h"
#include "TextSequence.h"

namespace Tervalion {

namespace {

// Bases before the read's end that the scan never uses.
constexpr int kEndMargin = 20;
// A run of more than this many 'N' calls ends the usable stretch.
constexpr int kLongestNRun = 7;
// The N-run walk never looks this far into the read.
constexpr int kRunWalkLimit = 900;
constexpr int kMinObservations = 5;
// The second stage needs more observations than this after the breakpoint.
constexpr int kMinDownstream = 10;

// How far beyond an indel's length, on either side of a read's breakpoint,
// the read's own gap is looked for: an assembler places the gap where the
// calls fit best, which is not always where the two alleles part.
constexpr int kFrameReach = 10;

// The reference letter at unpadded position p; 'N' outside the sequence.
char ReferenceLetter(const TextSequence& reference, int p) {
    if (p < 1 || p > reference.length)
        return 'N';
    return IndelLetter(reference.bases[p]);
}

// What the letters around the observations come from.
struct IndelScanLayout {
    const TextSequence& reference;
    int refStart;       // the reference start of the range, in read direction
    int step;           // 1 for a read in contig orientation, -1 for a complemented one
    bool inner;         // near an end of the reference: the walk's ends supply the letters
    int maxInsertion;
    int maxDeletion;
};

// The observations of a scan and its letters R: maxInsertion before the
// first observation, one per observation, maxDeletion after the last.
struct IndelScanInput {
    std::vector<IndelObservation> observations;
    std::string letters;
};

IndelScanInput ObserveWalk(const Sequence& read, const std::vector<IndelWalkedBase>& walk,
                           const IndelScanLayout& layout) {
    IndelScanInput input;
    input.observations.reserve(walk.size());
    input.letters.reserve(walk.size() + layout.maxInsertion + layout.maxDeletion);
    if (!layout.inner)
        for (int k = layout.maxInsertion; k >= 1; --k)
            input.letters += ReferenceLetter(layout.reference, layout.refStart - layout.step * k);
    for (const IndelWalkedBase& walked : walk) {
        const char letter = ReferenceLetter(layout.reference, walked.referencePosition);
        input.letters += letter;
        if (!walked.observation)
            continue;
        const int pos = walked.readPosition;
        IndelObservation o;
        o.observed = std::string{IndelLetter(read.base[pos]), IndelSecondBase(read, pos)};
        o.qualityBin = IndelQualityBin(read.quality[pos]);
        o.reference = std::string{letter, 'N'};
        o.referencePosition = walked.referencePosition;
        o.readPosition = pos;
        input.observations.push_back(o);
    }
    if (!layout.inner && !input.observations.empty()) {
        const int last = input.observations.back().referencePosition;
        for (int k = 1; k <= layout.maxDeletion; ++k)
            input.letters += ReferenceLetter(layout.reference, last + layout.step * k);
    }
    return input;
}

// What every scan of one read shares: the tables, the alignment's band and
// gap probability, and where the walk starts.
struct IndelFrameScan {
    const IndelTableRows& rows;
    int bandWidth;
    double gapProbability;
    int walkStart;
};

// The search over one frame's observations, the trace evidence and the
// insertion's placement, into call; returns the observation index of the
// search's breakpoint.
int ScoreFrame(const Sequence& read, const IndelScanInput& input, const IndelScanLayout& layout,
               const IndelFrameScan& scan, ReadIndelCall& call, IndelTraceCarry& carry) {
    const int count = static_cast<int>(input.observations.size());
    IndelShiftSearch search(scan.rows, input.observations, input.letters, layout.maxInsertion, layout.maxDeletion);
    search.Run(scan.bandWidth, scan.gapProbability, call);

    // indelLen keeps its sign, so insertions and deletions stay apart.
    const double diff = call.pIndel - call.pNonIndel;
    const int breakpoint = search.BestBreakpoint();
    if (diff > 0.0 && call.downstreamLen > kMinDownstream)
        ScoreIndelTraceEvidence(read, call, diff, scan.walkStart, input.observations[breakpoint].readPosition,
                                count, carry);
    else
        call.llr = kNoIndelLlr;
    // The trace evidence starts at the search's breakpoint; the call then
    // places an insertion where its inserted bases are.
    if (call.indelLen < 0)
        call.indelPosn = search.PlaceInsertion(breakpoint, -call.indelLen);
    return breakpoint;
}

// A read whose own gap near its breakpoint (a walk index) is the opposite of
// the shift it shows lies on its indel allele: the shifted allele is the
// reference's. Then the gap is closed, the walk put in the reference frame,
// and the result is true.
bool PutInReferenceFrame(std::vector<IndelWalkedBase>& walk, int breakpoint, int shift, int step) {
    const int reach = std::abs(shift) + kFrameReach;
    const int first = std::max(0, breakpoint - reach);
    const int last = std::min(static_cast<int>(walk.size()) - 1, breakpoint + reach);
    if (IndelOwnGap(walk, first, last) != -shift)
        return false;
    IndelCloseGap(walk, first, last, step);
    return true;
}

}  // namespace

int Sequence::GetUsableExtent(int position) const {
    const int n = length;
    const int limit = complemented ? position - kEndMargin : n - position - kEndMargin;
    if (position < 1 || position > n)
        return limit;
    int candidate = limit;
    // Neighbouring PHD entries with one peak are one trace peak: the second
    // neither opens nor breaks a run.
    int lastPeak = phdPeak[position];
    bool runOpen = false;
    int run = 0;
    const int step = complemented ? -1 : 1;
    for (int k = position + step; complemented ? k > 2 && n - 1 - k < kRunWalkLimit
                                               : k < n - 2 && k < kRunWalkLimit;
         k += step) {
        if (phdPeak[k] == lastPeak)
            continue;
        if (base[k] == 'N') {
            run = runOpen ? run + 1 : 1;
            runOpen = true;
        } else {
            runOpen = false;
            run = 0;
        }
        lastPeak = phdPeak[k];
        if (run > kLongestNRun) {
            candidate = (complemented ? position - k : k - position) - kLongestNRun;
            break;
        }
    }
    return std::min(limit, candidate);
}

void Sequence::ScoreIndelShift(int refFrom, int refTo, const TextSequence& reference, ReadIndelCall& call,
                               IndelDetector& detector, int maxInsertion, int maxDeletion, int useCarried,
                               std::map<char, double>& carriedSums, std::map<char, int>& carriedCounts,
                               double carriedUpstreamQ, int bandWidth, double gapProbability) {
    call.pIndel = -1e20;
    call.pNonIndel = 0.0;
    call.pIndelIR = 0.0;
    call.downstreamLen = 0;
    call.indelLen = 0;
    BuildBaseCodeTable();

    // The walk: contig-orientation read positions from start, in read direction.
    const int n = length;
    const int refLength = reference.length;
    auto readPositionAt = [&](int p) { return GetReadPosition(reference.GetAlignedPosition(p)); };
    int start, end, refStart;
    if (!complemented) {
        start = readPositionAt(refFrom);
        end = readPositionAt(refTo);
        refStart = refFrom;
    } else {
        start = n + 1 - readPositionAt(refTo);
        end = n + 1 - readPositionAt(refFrom);
        refStart = refTo;
    }
    int span = std::abs(end - start);
    if (!complemented) {
        if (start + span >= n)
            span = n - start - 2;
        if (refStart + span >= refLength)
            span = refLength - refStart - 2;
    } else {
        if (start < span)
            span = start - 2;
        if (refStart - span < 3)
            span = refStart - 2;
    }
    if (refStart < 1 || refStart >= refLength || span < 1 || span > n - 1 || start < 1 || start > n)
        return;

    // Every walked base pairs with the reference position its alignment
    // gives; near either end of the reference the first maxInsertion and the
    // last maxDeletion of them only supply letters. Every other base is an
    // observation, whatever its call: one that is not A, C, G or T scores
    // the same under every hypothesis, so it keeps its place.
    const int step = complemented ? -1 : 1;
    const bool inner = refFrom < maxInsertion || std::abs(refTo - refLength) < maxDeletion;
    std::vector<IndelWalkedBase> walk;
    walk.reserve(span);
    for (int i = 0; i < span; ++i) {
        const int pos = start + step * i;
        const bool lettersOnly = inner && (i < maxInsertion || i >= span - maxDeletion);
        walk.push_back({pos, reference.GetUnpaddedPosition(GetAlignedPosition(pos)), !lettersOnly});
    }
    const IndelScanLayout layout{reference, refStart, step, inner, maxInsertion, maxDeletion};
    IndelScanInput input = ObserveWalk(*this, walk, layout);
    if (static_cast<int>(input.observations.size()) < kMinObservations)
        return;

    // The scan in the read's own frame; the record and the carried tallies
    // as they were, for a second scan in the reference frame.
    const ReadIndelCall before = call;
    const std::map<char, double> sumsBefore = carriedSums;
    const std::map<char, int> countsBefore = carriedCounts;
    IndelTraceCarry carry{useCarried, carriedSums, carriedCounts, carriedUpstreamQ};
    const IndelFrameScan scan{detector.TableRows(), bandWidth, gapProbability, start};
    const int breakpoint = ScoreFrame(*this, input, layout, scan, call, carry);

    // A read that shows an indel in its own frame and lies on its indel
    // allele is scanned again in the reference frame.
    const int lead = inner ? maxInsertion : 0;
    if (call.indelLen == 0 || call.llr <= kNoIndelLlr ||
        !PutInReferenceFrame(walk, breakpoint + lead, call.indelLen, step))
        return;
    input = ObserveWalk(*this, walk, layout);
    call = before;
    carriedSums = sumsBefore;
    carriedCounts = countsBefore;
    ScoreFrame(*this, input, layout, scan, call, carry);
}

}  // namespace Tervalion
