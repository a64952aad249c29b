// The second stage of a read's indel scan: trace statistics on both sides of
// the breakpoint (peak-height ratios, the drop of the mean log amplitude, the
// upstream quality) and the read's fitted score with its veto.
#pragma once

#include <map>

namespace Tervalion {

class Sequence;
struct ReadIndelCall;

// What the scan carries from one call to the next. With useCarried 0 the
// stage replaces sums and counts with its own upstream per-letter tallies
// and leaves upstreamQ unread; otherwise it takes its upstream tallies and
// upstream quality from them and leaves them as they are.
struct IndelTraceCarry {
    int useCarried;
    std::map<char, double>& sums;
    std::map<char, int>& counts;
    double upstreamQ;
};

// diff = pIndel - pNonIndel (above 0), walkStart the contig-orientation read
// position where the scan's walk began, downstreamStart that of the base of
// the breakpoint's observation, observations their number; call holds the
// search's results (downstreamLen above 10). Writes upstreamQ, htDrop,
// htRatio, upHtRatio, llr and, when the models run, nsallr.
void ScoreIndelTraceEvidence(const Sequence& read, ReadIndelCall& call, double diff, int walkStart,
                             int downstreamStart, int observations, IndelTraceCarry& carry);

}  // namespace Tervalion
