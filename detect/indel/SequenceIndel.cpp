// The per-read indel likelihood: how far a read is fit for the scan, and the
// scan itself, which weighs the read's calls and secondary peaks under the
// reference alone against a heterozygous shift at every breakpoint.
#include "Sequence.h"

#include <algorithm>
#include <cstdlib>

#include "BaseCodeTable.h"
#include "IndelDetector.h"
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

// The reference letter at unpadded position p; 'N' outside the sequence.
char ReferenceLetter(const TextSequence& reference, int p) {
    if (p < 1 || p > reference.length)
        return 'N';
    return IndelLetter(reference.bases[p]);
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

    // Observations and the reference letters around them, in read direction.
    const int step = complemented ? -1 : 1;
    std::vector<IndelObservation> observations;
    observations.reserve(span);
    std::string letters;
    letters.reserve(span + maxInsertion + maxDeletion);
    auto observe = [&](int pos, int refPos, char letter) {
        IndelObservation o;
        o.observed = std::string{IndelLetter(base[pos]), IndelSecondBase(*this, pos)};
        o.qualityBin = IndelQualityBin(quality[pos]);
        o.reference = std::string{letter, 'N'};
        o.referencePosition = refPos;
        observations.push_back(o);
        letters += letter;
    };
    // Near either end of the reference the first maxInsertion and the last
    // maxDeletion walked positions only supply letters.
    const bool inner = refFrom < maxInsertion || std::abs(refTo - refLength) < maxDeletion;
    if (!inner)
        for (int k = maxInsertion; k >= 1; --k)
            letters += ReferenceLetter(reference, refStart - step * k);
    for (int i = 0; i < span; ++i) {
        const int pos = start + step * i;
        const int refPos = reference.GetUnpaddedPosition(GetAlignedPosition(pos));
        const char letter = ReferenceLetter(reference, refPos);
        if (inner && (i < maxInsertion || i >= span - maxDeletion))
            letters += letter;
        else if (IndelLetter(base[pos]) != 'N')
            observe(pos, refPos, letter);
    }
    if (!inner && !observations.empty()) {
        const int last = observations.back().referencePosition;
        for (int k = 1; k <= maxDeletion; ++k)
            letters += ReferenceLetter(reference, last + step * k);
    }
    const int count = static_cast<int>(observations.size());
    if (count < kMinObservations)
        return;

    IndelShiftSearch search(detector.TableRows(), observations, letters, maxInsertion, maxDeletion);
    search.Run(bandWidth, gapProbability, call);

    // indelLen keeps its sign, so insertions and deletions stay apart.
    const double diff = call.pIndel - call.pNonIndel;
    if (diff > 0.0 && call.downstreamLen > kMinDownstream) {
        IndelTraceCarry carry{useCarried, carriedSums, carriedCounts, carriedUpstreamQ};
        ScoreIndelTraceEvidence(*this, reference, call, diff, start, count, carry);
    } else {
        call.llr = kNoIndelLlr;
    }
    // The trace evidence starts at the search's breakpoint; the call then
    // places an insertion where its inserted bases are.
    if (call.indelLen < 0)
        call.indelPosn = search.PlaceInsertion(search.BestBreakpoint(), -call.indelLen);
}

}  // namespace Tervalion
