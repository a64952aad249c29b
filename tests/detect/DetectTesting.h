// Helpers of the detection tests: a contig set up as the pipelines set it up,
// and reads with every per-base array sized as the read loader leaves them,
// whose values the tests fill directly.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

#include "../config/ConfigTesting.h"
#include "../model/ModelTesting.h"
#include "Contig.h"
#include "Options.h"
#include "Sequence.h"

namespace DetectTesting {

// A contig with the padded consensus and the pipeline's set-up: the four
// count vectors and the twelve statistics vectors sized to its positions.
inline std::unique_ptr<Tervalion::Contig> MakeContig(const std::string& consensus,
                                                     const Tervalion::Options* options,
                                                     const std::string& name = "contig1")
{
    auto contig = std::make_unique<Tervalion::Contig>(options);
    contig->consensus.SetPlacement(Tervalion::String(name), 0, false);
    contig->SetConsensus(consensus);
    const auto n = static_cast<std::size_t>(contig->paddedLength);
    for (auto* counts : {&contig->countA, &contig->countC, &contig->countG, &contig->countT})
        counts->assign(n, 0);
    for (auto& stats : contig->strandStats)
        stats.assign(n, 0.0);
    return contig;
}

// A read of the padded text at alignedStart, owned by the contig and
// attached to it: every per-base array sized 1..n with zeros, secondary
// bases 'N', the PHD peaks framed, clip 1..n. Qualities are 0 until set.
inline Tervalion::Sequence& AddRead(Tervalion::Contig& contig, const std::string& padded,
                                    int alignedStart, bool complemented = false,
                                    const std::string& name = "read")
{
    std::unique_ptr<Tervalion::Sequence> read =
        ModelTesting::MakeRead(padded, alignedStart, complemented, name);
    Tervalion::Sequence& r = *read;
    r.options = contig.options;
    r.contig = &contig;
    const int n = r.length;
    for (auto* array : {&r.ampA, &r.ampC, &r.ampG, &r.ampT, &r.baseAmp, &r.secondAmp, &r.flags,
                        &r.callType})
        array->Reset(1, n);
    for (auto* array : {&r.logBase, &r.logBaseCopy, &r.logSecond, &r.logSecondCopy,
                        &r.residualBase, &r.residualSecond, &r.callScore, &r.ampRatio})
        array->Reset(1, n);
    r.phdBase.reset(new char[n + 2]());
    r.phdQuality.reset(new signed char[n + 2]());
    r.rawSecondBase.reset(new char[n + 2]());
    r.phdPeak.reset(new int[n + 2]());
    r.phdPeak[n + 1] = 2147483647;
    r.firstAligned = alignedStart > 0 ? alignedStart : 0;
    r.endAligned = static_cast<int>(std::min(r.AlignedEnd(), static_cast<long long>(contig.paddedLength)));
    contig.Append(read);
    return r;
}

// Sets the read's capped qualities from base 1 on, one value per base.
inline void SetQualities(Tervalion::Sequence& read, std::initializer_list<int> qualities)
{
    int k = 1;
    for (int q : qualities)
        read.quality[k++] = static_cast<signed char>(q);
}

}  // namespace DetectTesting
