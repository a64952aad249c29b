// The in-memory contig pipeline (-lomem off): each analysis step in turn over
// all reads or all positions, with every read's per-base data kept until the
// contig is deleted and no PHD file rewritten; then the column-tagged
// positions that the walk did not record.
#include <algorithm>
#include <iostream>
#include <set>
#include <vector>

#include "Contig.h"
#include "IndelDetector.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "Sequence.h"
#include "SiteEvaluator.h"

namespace Tervalion {

namespace {

// The usable reads whose extent covers the walk's position, in the contig's
// list order. A read that does not reach the position has no base there, so
// the walk need not ask every read of the contig at every position.
class CoveringReads {
public:
    explicit CoveringReads(Contig& contig)
    {
        for (Sequence* read : contig) {
            if (read->usable)
                reads.push_back(read);
        }
        for (size_t i = 0; i < reads.size(); ++i)
            byStart.push_back(i);
        byEnd = byStart;
        std::stable_sort(byStart.begin(), byStart.end(),
                         [this](size_t a, size_t b) { return reads[a]->alignedStart < reads[b]->alignedStart; });
        std::stable_sort(byEnd.begin(), byEnd.end(), [this](size_t a, size_t b) { return End(a) < End(b); });
    }

    // The reads covering p, which only increases, in list order.
    const std::vector<Sequence*>& At(int p)
    {
        for (; nextStart < byStart.size() && reads[byStart[nextStart]]->alignedStart <= p; ++nextStart)
            covering.insert(byStart[nextStart]);
        for (; nextEnd < byEnd.size() && End(byEnd[nextEnd]) <= p; ++nextEnd)
            covering.erase(byEnd[nextEnd]);
        offered.clear();
        for (size_t i : covering)
            offered.push_back(reads[i]);
        return offered;
    }

private:
    long long End(size_t i) const { return reads[i]->AlignedEnd(); }

    std::vector<Sequence*> reads;       // the usable reads in list order
    std::vector<size_t> byStart;        // their indices by aligned start
    std::vector<size_t> byEnd;          // and by end
    size_t nextStart = 0;
    size_t nextEnd = 0;
    std::set<size_t> covering;
    std::vector<Sequence*> offered;     // the last answer
};

// The site walk at p: only a position whose score reaches the limit (or,
// with -refcomp, whose inverted score does) gets genotype calls and a site.
void WalkSite(Contig& contig, SiteEvaluator& sites, CoveringReads& reads, int p)
{
    bool insideRepeat = sites.InsideRepeat(p);
    char consensusBase = 'N';
    if (!sites.Begin(p, consensusBase))
        return;
    for (Sequence* read : reads.At(p))
        OfferToColumn(contig.column, *read, p);
    float score = sites.Score(insideRepeat);
    if (score >= sites.Limit()) {
        char callBase = contig.column.CallGenotypes(consensusBase);
        sites.Record(p, score, callBase, consensusBase, false, nullptr);
    } else if (sites.Inverts(p, consensusBase, score)) {
        score = static_cast<float>(1.0 - score);
        if (score >= sites.Limit()) {
            contig.column.SetReferenceCalls(consensusBase);
            sites.Record(p, score, consensusBase, consensusBase, false, nullptr);
        }
    }
    sites.SetCoverage(p);
}

}  // namespace

void Contig::ProcessInMemory(const Options& options)
{
    ProgressMeter meter(100, Log());
    // The walk keeps its place among the microsatellites in the map's own cursor.
    SiteEvaluator sites(*this, options, microsatellites.cursor);
    indelOn = options.indelOn;

    meter.SetTotal(3 * static_cast<int>(size()));
    meter.Start();
    for (Sequence* read : *this) {
        meter.Step();
        read->PrepareForContig(this, options.qualityLimit, options.qualityWindow);
        sites.AppendSampleQuality(*read);
    }
    // An 'N' of the consensus stays 'N' here.
    for (int p = 0; p < paddedLength; ++p) {
        if (consensus.HasCalledBaseAt(p))
            sites.RebuildConsensusAt(p);
    }
    if (indelOn && !empty()) {
        // On the prepared reads and the rebuilt consensus, before any peak
        // is normalised and any genotype called.
        IndelDetector indels(options.showIndelData, options.minRepeatCopies);
        indels.DetectIndels(*this);
    }
    for (Sequence* read : *this) {
        meter.Step();
        read->NormalizePeaks();
    }
    for (int p = 0; p < paddedLength; ++p)
        sites.ComputeMeansAt(p);
    for (Sequence* read : *this) {
        meter.Step();
        read->EstimateResidualVariance();
    }
    // The microsatellites of the rebuilt consensus.
    sites.FindRepeats();

    Log() << "Searching for SNPs\n";
    meter.SetTotal(paddedLength);
    meter.Start();
    CoveringReads reads(*this);
    for (int p = 0; p < paddedLength; ++p) {
        meter.Step();
        WalkSite(*this, sites, reads, p);
    }
    AddColumnTagSites();
    sites.SortSampleQuality();
}

void Contig::AddColumnTagSites()
{
    for (auto& entry : columnSites) {
        const int q = entry.second.GetPosition();
        auto recorded = snpSites.find(q);
        if (recorded != snpSites.end()) {
            recorded->second.called = true;
            recorded->second.columnTagged = true;
            continue;
        }
        if (!consensus.HasCalledBaseAt(q))
            continue;
        const char consensusBase = consensus.bases[consensus.current];
        column.DeleteAll();
        for (Sequence* read : *this)
            OfferToColumn(column, *read, q);
        // Scored and called as the column stands: no repeat cap, no reference
        // test and no inversion; the site lists no genotype calls.
        SnpSite site(q);
        site.score = column.Score();
        const char callBase = column.CallGenotypes(consensusBase);
        site.allele1 = std::min(callBase, consensusBase);
        site.allele2 = std::max(callBase, consensusBase);
        site.called = false;
        site.columnTagged = true;
        snpSites.erase(q);
        snpSites.Add(site);
    }
}

}  // namespace Tervalion
