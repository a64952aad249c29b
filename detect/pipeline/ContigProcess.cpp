// The analysis of one contig: the entry that chooses a pipeline, and the
// streaming pipeline (-lomem, the default), which walks along the contig in
// cycles so that only the reads near the walk hold their per-base data.
//
// Each cycle loads a batch of reads in start order, then moves four
// boundaries as far as the loaded reads allow: consensus rebuilt (every read
// starting there is loaded), reads normalised (the consensus is final to 20
// positions past the read), strand means (every read covering the position
// is normalised), sites evaluated (every read covering the site has its
// residual variances); last it releases the reads the walk has passed.
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Contig.h"
#include "IndelDetector.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "ReadWorkers.h"
#include "Sequence.h"
#include "SiteEvaluator.h"

namespace Tervalion {

void Contig::Process(const Options& options)
{
    Log() << "Processing the contig " << consensus.name << "\n";
    if (options.lowMemory)
        ProcessLowMemory(options);
    else
        ProcessInMemory(options);
    SortSequencesByName();
}

namespace {

// A read's normalisation and residual variances wait until the consensus
// and the means are final this far past its end.
const int kContextReach = 20;
// Reads loaded per batch at least.
const int kBatchSize = 50;

// One run of the streaming pipeline over a contig.
class StreamingWalk {
public:
    StreamingWalk(Contig& contig, const Options& options);
    void Run();

private:
    static long long End(const Sequence* read) { return read->AlignedEnd(); }
    // The start of the read at cursor, or the padded length when all are passed.
    int StartAt(size_t cursor) const;
    bool Detail() const { return options.verbosity > 2; }

    void LoadBatch();
    void RebuildConsensus();
    void NormalizeReads();
    void ComputeMeans();
    void EstimateResiduals();
    // Runs step at every position from position up to boundary (excluded,
    // and never past the contig's end); position then moves up to boundary.
    template <class Step>
    void Sweep(int& position, int boundary, Step step);
    // Runs step on the usable reads from cursor on, up to the first one that
    // has to wait: while the earlier stage is waiting for reads, a read whose
    // end reaches to within 20 positions of that stage's boundary.
    template <class Step>
    void Advance(size_t& cursor, bool waiting, int boundary, Step step);
    // With helpers: the reads Advance would take, each through own (which
    // touches nothing but the read) on the helpers and this thread, then each
    // through after, in order, on this thread.
    template <class After>
    void ShareOut(size_t& cursor, bool waiting, int boundary, const std::function<void(Sequence&)>& own,
                  After after);
    void EvaluateSites();
    void Visit(int p);
    // Prefetches what the offers of the reads a few places after the i-th
    // will touch at p. Always inlined: as a call of its own, which changes
    // nothing, the optimiser would drop it.
    [[gnu::always_inline]] inline void Prefetch(size_t i, int p) const;
    // Moves the tag cursor past every tag before p, remembering the last one taken.
    void TakeTags(SiteMap<ManualSite>::iterator& cursor, SiteMap<ManualSite>& tags, int p,
                  int& position, ManualSite** taken);
    void ReleaseReads(bool all);

    Contig& contig;
    const Options& options;
    SiteMap<RepeatSite>::iterator repeatPlace;  // the walk's own place among the microsatellites
    SiteEvaluator sites;
    std::vector<Sequence*> order;       // the reads by aligned start (stable)
    size_t loadCursor = 0;
    size_t normalCursor = 0;
    size_t residualCursor = 0;
    size_t siteCursor = 0;
    size_t releaseCursor = 0;
    int consensusPosition = 0;
    int meansPosition = 0;
    int sitePosition = 0;
    int consensusBoundary = 0;
    int meansBoundary = 0;
    int loaded = 0;
    int peak = 0;
    SiteMap<ManualSite>::iterator columnTag;
    SiteMap<ManualSite>::iterator columnIndelTag;
    int columnTagPosition = -1;
    int columnIndelTagPosition = -1;
    ManualSite* lastColumnIndelTag = nullptr;
    ProgressMeter meter;
    // With -indel, for this run only: scans each read before its peaks are
    // normalised and analyses the loci after the walk.
    std::unique_ptr<IndelDetector> indels;
    // Helpers for the per-read steps of a large contig; null otherwise.
    std::unique_ptr<ReadWorkers> workers;
    std::vector<Sequence*> ready;       // the reads of one shared-out step
    // With helpers and -indel: the scans of the reads being normalised, until
    // each is stored in read order.
    std::map<const Sequence*, IndelDetector::ReadScan> scans;
    std::mutex scansMutex;
};

StreamingWalk::StreamingWalk(Contig& contig, const Options& options)
    : contig(contig),
      options(options),
      sites(contig, options, repeatPlace),
      order(contig.begin(), contig.end()),
      columnTag(contig.columnSites.begin()),
      columnIndelTag(contig.columnIndelSites.begin()),
      meter(contig.paddedLength + 4 * static_cast<int>(contig.size()), contig.Log())
{
    std::stable_sort(order.begin(), order.end(), Sequence::CompareByStart);
}

int StreamingWalk::StartAt(size_t cursor) const
{
    return cursor < order.size() ? order[cursor]->alignedStart : contig.paddedLength;
}

void StreamingWalk::Run()
{
    const bool indelSearch = options.indelOn && !order.empty();
    if (indelSearch) {
        // Before any read is loaded, so the repeats come from the consensus as read.
        indels = std::make_unique<IndelDetector>(options.showIndelData, options.minRepeatCopies);
        indels->PrepareSearch(contig);
    }
    if (order.size() > ReadWorkers::kReadsForHelpers) {
        if (int helpers = ReadWorkers::HelpersAvailable(); helpers > 0)
            workers = std::make_unique<ReadWorkers>(helpers);
    }
    // The microsatellites of the consensus as the ACE file gave it.
    sites.FindRepeats();
    meter.Start();
    contig.sampleQuality.reserve(order.size());

    do {
        LoadBatch();
        RebuildConsensus();
        NormalizeReads();
        ComputeMeans();
        EstimateResiduals();
        EvaluateSites();
        ReleaseReads(false);
    } while (sitePosition < contig.paddedLength);

    ReleaseReads(true);
    contig.Log() << "\n\n" << (options.updateFiles ? "Updated the PHD files." : "Not updating the PHD files.")
              << "\n";
    if (indelSearch) {
        // After every read is released and every genotype call of the walk
        // is made. The PHD files wait for it: release writes none while
        // indel search is on, so every read's file is rewritten now.
        indels->AnalyzeLoci(contig);
        indels.reset();
        for (Sequence* read : order)
            read->UpdatePhdFile();
    }
    sites.SortSampleQuality();
}

void StreamingWalk::LoadBatch()
{
    size_t batch = static_cast<size_t>(std::max(kBatchSize, peak - loaded));
    for (size_t end = std::min(order.size(), loadCursor + batch); loadCursor < end; ++loadCursor) {
        Sequence* read = order[loadCursor];
        read->PrepareForContig(&contig, options.qualityLimit, options.qualityWindow);
        ++loaded;
        sites.AppendSampleQuality(*read);
        meter.Step("reading sequences");
    }
    peak = std::max(peak, loaded);
}

void StreamingWalk::RebuildConsensus()
{
    consensusBoundary = StartAt(loadCursor);
    if (Detail())
        contig.Log() << "Building consensus for sites " << consensusPosition << " - " << consensusBoundary << "\n";
    // An 'N' of the consensus is rebuilt too; only pads keep their place.
    Sweep(consensusPosition, consensusBoundary, [this](int p) {
        if (contig.consensus.IsBaseAt(p))
            sites.RebuildConsensusAt(p);
    });
}

void StreamingWalk::NormalizeReads()
{
    if (workers && indels) {
        // Each read scanned for indels and then normalised on its own; then,
        // in order, its scan stored and its strand sums added.
        ShareOut(
            normalCursor, loadCursor < order.size(), consensusBoundary,
            [this](Sequence& read) {
                IndelDetector::ReadScan scan = indels->ScanAlone(contig, read, *contig.active);
                read.NormalizeOwnPeaks();
                std::lock_guard<std::mutex> lock(scansMutex);
                scans.emplace(&read, std::move(scan));
            },
            [this](Sequence& read) {
                if (Detail())
                    std::cerr << "DEBUG: Searching sequence " << read.name << " for indels.\n";
                auto scan = scans.find(&read);
                indels->StoreScan(read, std::move(scan->second));
                scans.erase(scan);
                read.AddToStrandSums();
                meter.Step("processing");
            });
        return;
    }
    if (workers) {
        // Each read normalised on its own; then their strand sums in order.
        ShareOut(
            normalCursor, loadCursor < order.size(), consensusBoundary,
            [](Sequence& read) { read.NormalizeOwnPeaks(); },
            [this](Sequence& read) {
                read.AddToStrandSums();
                meter.Step("processing");
            });
        return;
    }
    Advance(normalCursor, loadCursor < order.size(), consensusBoundary, [this](Sequence& read) {
        // Now that the read is prepared and the consensus over it rebuilt,
        // and before its peaks are normalised.
        if (indels) {
            if (Detail())
                contig.Log() << "DEBUG: Searching sequence " << read.name << " for indels.\n";
            indels->ScanRead(contig, read, *contig.active);
        }
        read.NormalizePeaks();
        meter.Step("processing");
    });
}

void StreamingWalk::ComputeMeans()
{
    meansBoundary = StartAt(normalCursor);
    Sweep(meansPosition, meansBoundary, [this](int p) { sites.ComputeMeansAt(p); });
}

void StreamingWalk::EstimateResiduals()
{
    if (workers) {
        ShareOut(
            residualCursor, normalCursor < order.size(), meansBoundary,
            [](Sequence& read) { read.EstimateResidualVariance(); },
            [this](Sequence&) { meter.Step("processing"); });
        return;
    }
    Advance(residualCursor, normalCursor < order.size(), meansBoundary, [this](Sequence& read) {
        read.EstimateResidualVariance();
        meter.Step("processing");
    });
}

template <class After>
void StreamingWalk::ShareOut(size_t& cursor, bool waiting, int boundary, const std::function<void(Sequence&)>& own,
                             After after)
{
    ready.clear();
    Advance(cursor, waiting, boundary, [this](Sequence& read) { ready.push_back(&read); });
    workers->ForEach(ready, own);
    for (Sequence* read : ready)
        after(*read);
}

template <class Step>
void StreamingWalk::Sweep(int& position, int boundary, Step step)
{
    for (int p = position; p < std::min(boundary, contig.paddedLength); ++p)
        step(p);
    position = std::max(position, boundary);
}

template <class Step>
void StreamingWalk::Advance(size_t& cursor, bool waiting, int boundary, Step step)
{
    for (; cursor < order.size(); ++cursor) {
        Sequence* read = order[cursor];
        if (!read->usable)
            continue;
        if (waiting && End(read) >= boundary - kContextReach)
            break;
        step(*read);
    }
}

void StreamingWalk::EvaluateSites()
{
    int boundary = std::min(StartAt(residualCursor), contig.paddedLength);
    if (Detail())
        contig.Log() << "Processing sites " << sitePosition << " - " << boundary << "\n";
    Sweep(sitePosition, boundary, [this](int p) { Visit(p); });
}

void StreamingWalk::Visit(int p)
{
    meter.Step("searching for SNPs");
    bool insideRepeat = sites.InsideRepeat(p);
    char consensusBase = 'N';
    if (!sites.Begin(p, consensusBase))
        return;

    // Reads that end before p (or are not usable) are never offered again.
    while (siteCursor < residualCursor && (!order[siteCursor]->usable || End(order[siteCursor]) < p))
        ++siteCursor;
    int offered = 0;
    for (size_t i = siteCursor; i < residualCursor; ++i) {
        Sequence* read = order[i];
        Prefetch(i, p);
        if (!read->usable)
            continue;
        if (read->alignedStart > p && residualCursor < order.size())
            break;
        if (OfferToColumn(contig.column, *read, p))
            ++offered;
    }
    float score = sites.Score(insideRepeat);
    char callBase = sites.CallGenotypes(p, consensusBase, score);
    if (Detail())
        contig.Log() << "Phase4: posn " << p << " " << offered << " sequences. score " << static_cast<double>(score)
                  << "\n";

    TakeTags(columnTag, contig.columnSites, p, columnTagPosition, nullptr);
    TakeTags(columnIndelTag, contig.columnIndelSites, p, columnIndelTagPosition, &lastColumnIndelTag);
    bool columnTagged = p == columnTagPosition;
    bool columnIndelTagged = p == columnIndelTagPosition;
    if (score >= sites.Limit() || columnTagged || columnIndelTagged)
        sites.Record(p, score, callBase, consensusBase, columnTagged,
                     columnIndelTagged ? lastColumnIndelTag : nullptr);
    sites.SetCoverage(p);
}

// The site walk is bound by memory latency: at each position it touches a
// few cache lines of every covering read, the read itself and its arrays at
// the position, and those of one column together do not stay in the first
// level cache. So each offer asks for them a few reads ahead: the read
// objects eight reads ahead, their arrays at p four reads ahead (their
// pointers have arrived by then).
void StreamingWalk::Prefetch(size_t i, int p) const
{
    if (i + 8 < residualCursor)
        order[i + 8]->PrefetchWalkMembers();
    // Without pads base j + 1 lies at padded index j; with them one nearby.
    // A read that is not usable may hold no per-base data.
    if (i + 4 < residualCursor) {
        const Sequence* read = order[i + 4];
        const long long j = static_cast<long long>(p) - read->alignedStart;
        const long long k = std::min(j + 1, static_cast<long long>(read->length));
        if (read->usable && j >= 0 && j < read->paddedLength && k >= 1) {
            __builtin_prefetch(&read->paddedToUnpadded[j]);
            __builtin_prefetch(&read->base[k]);
            __builtin_prefetch(&read->secondBase[k]);
            __builtin_prefetch(&read->quality[k]);
            __builtin_prefetch(&read->flags[k]);
            __builtin_prefetch(&read->callType[k]);
            __builtin_prefetch(&read->callScore[k]);
        }
    }
}

void StreamingWalk::TakeTags(SiteMap<ManualSite>::iterator& cursor, SiteMap<ManualSite>& tags, int p,
                             int& position, ManualSite** taken)
{
    while (position < p && cursor != tags.end()) {
        position = cursor->second.GetPosition();
        if (taken != nullptr)
            *taken = &cursor->second;
        ++cursor;
    }
}

void StreamingWalk::ReleaseReads(bool all)
{
    for (; releaseCursor < order.size(); ++releaseCursor) {
        Sequence* read = order[releaseCursor];
        if (!all && read->usable && End(read) >= sitePosition)
            break;
        if (Detail())
            contig.Log() << "Releasing sequence " << read->name << "\n";
        meter.Step(options.updateFiles ? "updating PHD files" : "processing");
        read->ReleaseBaseData();
        --loaded;
    }
}

}  // namespace

void Contig::ProcessLowMemory(const Options& options)
{
    StreamingWalk(*this, options).Run();
}

}  // namespace Tervalion
