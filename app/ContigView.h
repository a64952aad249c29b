// One contig as the report writers and the navigation files read it: the
// reference flag, positions on the consensus and the reference, flanking
// bases, printed scores and coverage runs.
#pragma once

#include <string>
#include <vector>

#include "Contig.h"
#include "String.h"

namespace Tervalion {

class AnalysisRun;
class Options;

// ---- Scores ----
// The score that a report or navigation file shows for a SNP site: 100 times
// the site's score, capped at 99.9 and truncated (0 to 99), then its rank
// when ranking is on.
int PrintedScore(const SnpSite& site, const AnalysisRun& run);

// A contig and the settings that choose its flank sequence and widths.
class ContigView {
public:
    ContigView(Contig& contig, const Options& options);

    // The reference flag: a reference mode is set and the contig's reference
    // holds bases; the reference columns are written only then.
    bool HasReference() const { return hasReference; }
    // The unpadded consensus or reference position of an aligned position
    // (0 where it lies outside the sequence).
    int ConsensusPosition(int aligned) const;
    int ReferencePosition(int aligned) const;
    // The flanking bases before first and after last on the flank sequence
    // (the reference when the flag is set, else the consensus), each exactly
    // the flanking length long, '-' where the sequence ends.
    void GetFlanks(int first, int last, String& left, String& right) const;
    // The flank sequence's bases from first to last (a pad adds nothing).
    String BasesBetween(int first, int last) const;
    // The width of each flank (Options::flankingLength).
    int FlankingLength() const { return flankingLength; }
    // The name of the read with this index in the contig's name list.
    const std::string& ReadName(int index) const;
    // The reference's name when the contig has a reference, else "None".
    std::string ReferenceName() const;

    // Calls f(site, call) for every genotype call of the SNP sites that
    // select(site) accepts: site by site in ascending order, each site's
    // calls in their order.
    template <class Select, class F>
    void ForEachCall(Select select, F f) const
    {
        for (const auto& entry : contig.snpSites) {
            if (select(entry.second)) {
                for (const GenotypeCall& call : entry.second.calls)
                    f(entry.second, call);
            }
        }
    }
    // Whether a site carries a column-indel tag that it links to.
    static bool HasColumnIndelTag(const SnpSite& site)
    {
        return site.columnIndelTagged && site.columnIndelTag != nullptr;
    }

    Contig& contig;

private:
    TextSequence* flankSequence;
    int flankingLength;
    bool hasReference;
};

// ---- Coverage ----
// One run of equal sample coverage along the contig's active sequence.
struct CoverageRun {
    long first;
    long last;
    long coverage;
};
// The runs from the contig's coverage list. A run ends where the next one
// starts: at the next run's first position minus 1, and the last run at the
// sequence's length. On a complemented active sequence (a reference lying
// reversed in the contig) positions fall along the contig, so a run ends at
// the next run's first position plus 1 and the last run at position 1.
std::vector<CoverageRun> CoverageRunsOf(Contig& contig);

}  // namespace Tervalion
