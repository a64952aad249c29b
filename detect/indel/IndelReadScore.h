// The two fitted models that turn a read's indel scan into its score: the
// read's log-likelihood ratio (llr) from the likelihoods and the trace
// statistics after the breakpoint, and the veto model (nsallr) from the
// statistics before it.
#pragma once

#include <vector>

namespace Tervalion {

// diff = pIndel - pNonIndel, downstreamLen the observations after the
// breakpoint (above 0), pIndelIR the mixed-allele term of the best shift.
double IndelReadLlr(double diff, int downstreamLen, double pIndelIR, double htDrop, double htRatio);

// Y: the mixed-allele score per observation before the breakpoint, U the
// upstream quality, R the upstream peak-height ratio, H the height drop.
double IndelVetoScore(double y, double upstreamQ, double upHtRatio, double htDrop);

// The read's llr when it shows no indel.
constexpr double kNoIndelLlr = -7.0;

// Whether the veto model's value sets llr to "no indel": above 4.9.
inline bool IndelVetoApplies(double nsallr) { return nsallr > 4.9; }

// The median of the values (the mean of the middle two for an even count);
// -1.0 when there are none or the median is not finite.
double MedianOrNone(std::vector<double> values);

}  // namespace Tervalion
