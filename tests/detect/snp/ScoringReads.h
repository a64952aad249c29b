// Reads for the column scoring tests: one base each, with the two evidence
// scores of the current site set directly and the current base on that base.
#pragma once

#include <memory>
#include <vector>

#include "Column.h"
#include "Options.h"
#include "Sequence.h"

namespace ScoringTesting {

class ScoringReads {
public:
    // A read of one base (primary, secondary) on the given strand whose
    // current site scores are het and hom. The read has no contig, so its
    // candidate allele is its primary base.
    Tervalion::Sequence* Make(float het, float hom, bool complemented = false,
                              char primary = 'G', char secondary = 'N', int flags = 0)
    {
        auto read = std::make_unique<Tervalion::Sequence>(&options);
        read->name = "r" + std::to_string(reads.size());
        read->complemented = complemented;
        read->hetScore = het;
        read->homScore = hom;
        read->base.Reset(1, 1);
        read->secondBase.Reset(1, 1);
        read->flags.Reset(1, 1);
        read->callType.Reset(1, 1);
        read->callScore.Reset(1, 1);
        read->base[1] = primary;
        read->secondBase[1] = secondary;
        read->flags[1] = flags;
        read->callType[1] = -1;
        read->callScore[1] = -1.0f;
        read->currentIndex = 1;
        reads.push_back(std::move(read));
        return reads.back().get();
    }

    Tervalion::Options options;

private:
    std::vector<std::unique_ptr<Tervalion::Sequence>> reads;
};

// Fills column with one Source per read (no -source setting) under
// the -snp mask (het only with mask 2).
inline void Fill(Tervalion::Column& column, const std::vector<Tervalion::Sequence*>& reads, unsigned char mask = 3)
{
    column.genotypeMask = mask;
    column.hetOnly = mask == 2;
    for (Tervalion::Sequence* read : reads)
        column.Add(read);
}

}  // namespace ScoringTesting
