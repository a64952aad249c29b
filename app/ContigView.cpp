/*
 * Turns aligned columns of one contig into the positions, flanking bases and names that are
 * printed, by asking the contig's own sequences. The constructor settles once whether reference or
 * consensus supplies the flanks, and later calls rely on that choice. The view points into the
 * contig, so it must not outlive it. Coverage runs are built apart from the view, from a flat
 * list.
 */
#include "ContigView.h"

#include "AnalysisRun.h"
#include "Contig.h"
#include "Options.h"

namespace Tervalion {

int PrintedScore(const SnpSite& site, const AnalysisRun& run)
{
    return run.GetRankOfScore(site.ScorePercent(), false);
}

ContigView::ContigView(Contig& contig, const Options& options)
    : contig(contig),
      flankSequence(&contig.consensus),
      flankingLength(options.flankingLength),
      hasReference(options.refMode != 0 && contig.reference.length > 0)
{
    if (hasReference)
        flankSequence = &contig.reference;
}

int ContigView::ConsensusPosition(int aligned) const
{
    return contig.consensus.GetUnpaddedPosition(aligned);
}

int ContigView::ReferencePosition(int aligned) const
{
    return contig.reference.GetUnpaddedPosition(aligned);
}

void ContigView::GetFlanks(int first, int last, String& left, String& right) const
{
    flankSequence->GetFlankingBases(left, right, first, last, flankingLength);
}

String ContigView::BasesBetween(int first, int last) const
{
    String bases;
    flankSequence->GetBasesBetween(bases, first, last);
    return bases;
}

const std::string& ContigView::ReadName(int index) const
{
    // A negative index becomes a huge unsigned one, so at() throws for it as for one past the end.
    return contig.readNames.at(static_cast<std::size_t>(index));
}

std::string ContigView::ReferenceName() const
{
    return hasReference ? contig.reference.name : std::string("None");
}

namespace {

// The coverage list with its count, which the list keeps to itself.
class CoverageList : public Vector<long> {
public:
    int Count() const { return size; }
    long At(int i) const { return data[i]; }
};

}  // namespace

std::vector<CoverageRun> CoverageRunsOf(Contig& contig)
{
    CoverageList list;
    contig.GetCoverageRuns(list);
    // Pairs (first position, coverage), then the sequence's length.
    const int pairs = list.Count() > 0 ? (list.Count() - 1) / 2 : 0;
    const bool falling = contig.active->complemented;
    const long end = falling ? 1 : list.At(list.Count() - 1);
    std::vector<CoverageRun> runs;
    for (int i = 0; i < pairs; ++i) {
        // The end set here holds only for the last run; the next step replaces it for earlier
        // ones.
        CoverageRun run{list.At(2 * i), end, list.At(2 * i + 1)};
        // The list 1, 3, 11, 5, 20 gives 1 to 10 with coverage 3 and 11 to 20 with coverage 5.
        if (i + 1 < pairs)
            run.last = falling ? list.At(2 * i + 2) + 1 : list.At(2 * i + 2) - 1;
        runs.push_back(run);
    }
    return runs;
}

}  // namespace Tervalion
