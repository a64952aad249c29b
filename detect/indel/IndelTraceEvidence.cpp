// Trace evidence around a read's indel breakpoint and the read's score.
#include "IndelTraceEvidence.h"

#include <cmath>
#include <vector>

#include "BaseCodeTable.h"
#include "IndelReadScore.h"
#include "ReadIndelCall.h"
#include "Sequence.h"

namespace Tervalion {

namespace {

const char kLetters[4] = {'A', 'C', 'G', 'T'};

// Per-letter sums of ln(channel amplitude + 1) and their counts.
struct LetterTallies {
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int count[4] = {0, 0, 0, 0};
};

// The trace channel of a called base at pos (A, C, G, T), or -1.
int ChannelAt(const Sequence& read, int pos) {
    const int code = BaseCodeTable[static_cast<unsigned char>(read.base[pos])];
    return code <= 3 ? code : -1;
}

double ChannelAmplitude(const Sequence& read, int channel, int pos) {
    const OffsetArray<int>* amps[4] = {&read.ampA, &read.ampC, &read.ampG, &read.ampT};
    return (*amps[channel])[pos];
}

double PeakRatio(const Sequence& read, int pos) {
    return (read.secondAmp[pos] + 1e-07) / (read.baseAmp[pos] + 1e-07);
}

// Calls visit for up to steps positions from first in read direction, never
// at position n of a forward read nor below 1 of a complemented one.
template <class Visit>
void WalkReadDirection(const Sequence& read, int first, int steps, Visit visit) {
    const int step = read.complemented ? -1 : 1;
    int pos = first;
    for (int i = 0; i < steps; ++i, pos += step) {
        if (read.complemented ? pos <= 0 : pos >= read.length)
            break;
        visit(pos);
    }
}

}  // namespace

void ScoreIndelTraceEvidence(const Sequence& read, ReadIndelCall& call, double diff, int walkStart,
                             int downstreamStart, int observations, IndelTraceCarry& carry) {
    BuildBaseCodeTable();
    const int downstream = call.downstreamLen;

    // Upstream of the breakpoint: amplitudes, qualities and peak ratios.
    LetterTallies up;
    double qualitySum = 0.0;
    std::vector<double> upRatios;
    const int upstream = observations - downstream;
    WalkReadDirection(read, walkStart, upstream, [&](int pos) {
        const int channel = ChannelAt(read, pos);
        if (channel < 0)
            return;
        up.sum[channel] += std::log(ChannelAmplitude(read, channel, pos) + 1.0);
        up.count[channel] += 1;
        qualitySum += read.quality[pos];
        if (read.rawSecondBase[pos] != 'N')
            upRatios.push_back(PeakRatio(read, pos));
    });
    call.upstreamQ = qualitySum / (upstream + 1);
    if (carry.useCarried == 0) {
        carry.sums.clear();
        carry.counts.clear();
        for (int c = 0; c < 4; ++c) {
            carry.sums[kLetters[c]] = up.sum[c];
            carry.counts[kLetters[c]] = up.count[c];
        }
    } else {
        for (int c = 0; c < 4; ++c) {
            up.sum[c] = carry.sums[kLetters[c]];
            up.count[c] = carry.counts[kLetters[c]];
        }
        call.upstreamQ = carry.upstreamQ;
    }

    // Downstream, from the breakpoint's base on: only positions with a
    // secondary peak. The base is the observation's own, also where the
    // read's alignment would pair its reference position with another base
    // (a base in the reference's pad columns, a read put in the reference
    // frame).
    LetterTallies down;
    std::vector<double> downRatios;
    WalkReadDirection(read, downstreamStart, downstream, [&](int pos) {
        const int channel = ChannelAt(read, pos);
        if (channel < 0 || read.rawSecondBase[pos] == 'N')
            return;
        downRatios.push_back(PeakRatio(read, pos));
        down.sum[channel] += std::log(ChannelAmplitude(read, channel, pos) + 1.0);
        down.count[channel] += 1;
    });
    int downTotal = 0;
    for (int count : down.count)
        downTotal += count;

    // The base-weighted drop of the mean log amplitude (-0.0 with no letter on both sides).
    double drop = 0.0;
    for (int c = 0; c < 4; ++c)
        if (down.count[c] > 0 && up.count[c] > 0 && downTotal > 0)
            drop += (static_cast<double>(down.count[c]) / downTotal) *
                    (down.sum[c] / down.count[c] - up.sum[c] / up.count[c]);
    call.htDrop = -drop;
    call.htRatio = MedianOrNone(downRatios);
    call.upHtRatio = MedianOrNone(upRatios);

    if (call.htRatio < 0.0) {
        call.llr = kNoIndelLlr;
        return;
    }
    call.llr = IndelReadLlr(diff, downstream, call.pIndelIR, call.htDrop, call.htRatio);

    // The veto: the mixed-allele score per observation before the breakpoint.
    call.nsallr = kNoIndelLlr;
    const int before = call.nSites - downstream;
    const double y = before != 0 ? (call.pIndel - call.pIndelIR) / before : 0.0;
    if (before != 0 && std::isfinite(y) && std::isfinite(call.upHtRatio))
        call.nsallr = IndelVetoScore(y, call.upstreamQ, call.upHtRatio, call.htDrop);
    if (IndelVetoApplies(call.nsallr))
        call.llr = kNoIndelLlr;
}

}  // namespace Tervalion
