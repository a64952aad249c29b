// The per-read indel search of a contig: the preparation (tandem repeats and
// length limits), each read's scan range split at repeats, the likelihood
// scan of its upstream segment and of the whole range, the rejection of calls
// near a repeat, and the read counts at and near a position.
#include "IndelDetector.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <unordered_map>

#include "BaseCodeTable.h"
#include "Contig.h"
#include "IndelDebugTables.h"
#include "ProgressMeter.h"
#include "ReadWorkers.h"
#include "RepeatFinders.h"
#include "Sequence.h"
#include "TextSequence.h"

namespace Tervalion {

namespace {

// The scan never starts before this read position.
constexpr int kFirstScannedBase = 3;
// A repeat of a period below this always splits a scan range ...
constexpr int kAlwaysSplittingPeriod = 2;
// ... one of a longer period when it has at least this many copies.
constexpr int kSplittingCopies = 9;
// Keeps copies = span / period just below a whole number at exact multiples.
constexpr double kCopyDivisorOffset = 0.00001;
// The last two arguments of the likelihood scan: its band and gap probability.
constexpr int kScanBand = 20;
constexpr double kScanGapProbability = 0.05;
// A first-segment call above this llr is final.
constexpr double kFirstSegmentAcceptance = -1.5;
// Whole-range calls this close to the first segment are rejected ...
constexpr int kSegmentMargin = 20;
// ... and so are calls whose nearest repeat is at most this far away.
constexpr int kRepeatDistanceLimit = 60;
// msDist before the repeat search.
constexpr int kNoRepeatDistance = 999;
constexpr double kRejectedLlr = -7.0;
// With -idat the coverage is counted from this position to n - it - 1.
constexpr int kDebugMargin = 10;

// The start and end of a repeat as unpadded positions of the active sequence.
struct RepeatExtent {
    int s;
    int e;
    int period;
};

RepeatExtent ExtentOf(const TextSequence& active, const RepeatSite& repeat)
{
    return {active.GetUnpaddedPosition(repeat.position), active.GetUnpaddedPosition(repeat.end), repeat.count};
}

}  // namespace

// ---- The whole search of one contig ----

void IndelDetector::DetectIndels(Contig& contig)
{
    PrepareSearch(contig);
    ProgressMeter meter(static_cast<int>(contig.size()), contig.Log());
    const std::vector<Sequence*> reads(contig.begin(), contig.end());
    const int helpers = reads.size() > ReadWorkers::kReadsForHelpers ? ReadWorkers::HelpersAvailable() : 0;
    if (helpers == 0) {
        for (Sequence* read : reads) {
            meter.Step();
            if (read->usable)
                ScanRead(contig, *read, *contig.active);
        }
    } else {
        // The reads scanned on the helpers and this thread, each on its
        // own; their scans then stored in list order.
        std::vector<ReadScan> scans(reads.size());
        std::unordered_map<const Sequence*, std::size_t> slots;
        for (std::size_t i = 0; i < reads.size(); ++i)
            slots.emplace(reads[i], i);
        ReadWorkers workers(helpers);
        workers.ForEach(reads, [&](Sequence& read) {
            if (read.usable)
                scans[slots.at(&read)] = ScanAlone(contig, read, *contig.active);
        });
        for (std::size_t i = 0; i < reads.size(); ++i) {
            meter.Step();
            if (reads[i]->usable)
                StoreScan(*reads[i], std::move(scans[i]));
        }
    }
    AnalyzeLoci(contig);
}

// ---- Preparation ----

void IndelDetector::PrepareSearch(Contig& contig)
{
    contig.indelRepeats = SiteMap<RepeatSite>();
    FindTandemRepeats(*contig.active, contig.indelRepeats, minRepeatCopies);
    if (debug) {
        ScopedAlignment aligned(std::cout, std::ios::right);
        for (const auto& entry : contig.indelRepeats)
            std::cout << std::setw(10) << entry.second.position << ' ' << std::setw(10) << entry.second.end << ' '
                      << std::setw(10) << entry.second.count << std::endl;
    }
    maxInsertion = contig.maxIndelLength;
    maxDeletion = contig.maxIndelLength;
    // What every scan reads, made once before the first.
    TableRows();
    BuildBaseCodeTable();
    contig.Log() << "Searching for indel sites with insertion/deletion lengths up to " << maxInsertion << "/"
              << maxDeletion << std::endl;
    if (debug)
        for (int p = kDebugMargin; p < contig.active->length - kDebugMargin; ++p)
            debugCoverage[p] = CountReadsAt(p, contig);
}

// ---- The per-read scan ----

void IndelDetector::ScanRead(Contig& contig, Sequence& read, const TextSequence& active)
{
    StoreScan(read, ScanAlone(contig, read, active));
}

IndelDetector::ReadScan IndelDetector::ScanAlone(const Contig& contig, Sequence& read, const TextSequence& active)
{
    ReadScan result;
    auto unpadded = [&](int index) { return active.GetUnpaddedPosition(read.GetAlignedPosition(index)); };
    const int n = read.length;
    const int maxShift = maxInsertion + maxDeletion;

    // 1. The scan range, from the first scanned base in read direction to
    // the end of its usable extent. A read whose extent is negative, or
    // whose bases would lie outside 1..n, is not scanned.
    const int m = std::max(kFirstScannedBase, read.GetClipStart());
    const int first = read.complemented ? n - m + 1 : m;
    const int extent = read.GetUsableExtent(first);
    const int last = read.complemented ? first - extent : first + extent;
    if (extent < 0 || std::min(first, last) < 1 || std::max(first, last) > n)
        return result;
    const int start = unpadded(std::min(first, last));
    const int end = unpadded(std::max(first, last));

    // 2 and 3. Segments between splitting repeats; the record.
    const std::vector<Segment> segments = SplitAtRepeats(contig, start, end, read.complemented);
    const bool split = segments.size() >= 2;
    ReadIndelCall& call = result.call;
    call.segmentStart = start;
    call.segmentEnd = end;
    auto scan = [&](int from, int to) {
        if (shiftScan)
            shiftScan(read, from, to, active, call);
        else
            read.ScoreIndelShift(from, to, active, call, *this, maxInsertion, maxDeletion, 0, result.carriedSums,
                                 result.carriedCounts, result.firstSegment ? result.upstreamQ : carriedUpstreamQ,
                                 kScanBand, kScanGapProbability);
        call.complement = read.complemented;
    };

    // 4. The upstream segment on its own, when it is long enough.
    if (split) {
        const Segment& upstream = read.complemented ? segments.back() : segments.front();
        call.segmentStart = upstream.first;
        call.segmentEnd = upstream.second;
        if (std::abs(upstream.first - upstream.second) >= maxShift) {
            scan(upstream.first, upstream.second);
            call.start = upstream.first;
            call.end = upstream.second;
            result.firstSegment = true;
            result.upstreamQ = call.upstreamQ;
        }
    }

    // 5. A clear indel in the upstream segment is final; otherwise 6 to 9:
    // the whole range, with the margin and repeat-distance rejections.
    if (!split || call.llr <= kFirstSegmentAcceptance) {
        call.llr = kRejectedLlr;
        if (std::abs(start - end) < maxShift)
            return result;
        scan(start, end);
        const bool nearUpstream = split && (read.complemented ? call.indelPosn > call.segmentStart - kSegmentMargin
                                                              : call.indelPosn < call.segmentEnd + kSegmentMargin);
        call.start = start;
        call.end = end;
        call.msDist = kNoRepeatDistance;
        SetMicrosatellite(contig, call);
        if (call.msDist <= kRepeatDistanceLimit || nearUpstream) {
            call.llr = kRejectedLlr;
            call.indelPosn = 0;
        }
    }

    // 10. With -idat: the reads with a called base at the indel.
    if (debug) {
        int reads = 0;
        if (call.indelPosn > kDebugMargin && call.indelPosn < active.length - kDebugMargin) {
            auto found = debugCoverage.lower_bound(call.indelPosn);
            if (found != debugCoverage.end())
                reads = found->second;
        }
        call.nAlnReads = std::max(reads, 1);
    }

    result.stored = true;
    return result;
}

void IndelDetector::StoreScan(const Sequence& read, ReadScan&& scan)
{
    // What the scan carries on: the tallies of its last trace stage, the
    // upstream quality of its first segment.
    if (!scan.carriedSums.empty()) {
        carriedBaseSums = std::move(scan.carriedSums);
        carriedBaseCounts = std::move(scan.carriedCounts);
    }
    if (scan.firstSegment)
        carriedUpstreamQ = scan.upstreamQ;
    // 11.
    if (scan.stored)
        readCalls.emplace(String(read.name.c_str()), scan.call);
}

// ---- Repeats ----

std::vector<IndelDetector::Segment> IndelDetector::SplitAtRepeats(const Contig& contig, int start, int end,
                                                                  bool complemented) const
{
    std::vector<Segment> segments;
    int cur = start;
    for (const auto& entry : contig.indelRepeats) {
        const RepeatExtent r = ExtentOf(*contig.active, entry.second);
        const int copies = static_cast<int>(std::abs(r.e - r.s) / (r.period + kCopyDivisorOffset));
        if (r.period >= kAlwaysSplittingPeriod && copies < kSplittingCopies)
            continue;
        if (!complemented && r.s > cur && r.e <= end) {
            segments.emplace_back(cur, r.s - 1);
            cur = r.s;
        } else if (complemented && r.s >= cur && r.e < end) {
            segments.emplace_back(cur, r.e);
            cur = r.e + 1;
        }
    }
    segments.emplace_back(cur, end);
    return segments;
}

IndelDetector::NearestRepeat IndelDetector::FindNearestRepeat(const Contig& contig, const ReadIndelCall& call) const
{
    int best = INT_MAX;
    NearestRepeat nearest(-1, -1);
    for (const auto& entry : contig.indelRepeats) {
        const RepeatExtent r = ExtentOf(*contig.active, entry.second);
        if (r.s < call.start || r.e > call.end)
            continue;
        // The distance to the repeat's downstream side in read direction;
        // the position reported lies beside its upstream side.
        const int d = std::abs((call.complement ? r.s : r.e) - call.indelPosn);
        if (d < best) {
            best = d;
            nearest = NearestRepeat(call.complement ? r.e + 1 : r.s - 1, d);
        }
    }
    return nearest;
}

void IndelDetector::SetMicrosatellite(const Contig& contig, ReadIndelCall& call) const
{
    const NearestRepeat nearest = FindNearestRepeat(contig, call);
    call.msatPosn = call.dbmsatPosn = nearest.first;
    if (nearest.first != -1)
        call.msDist = nearest.second;
}

void IndelDetector::SetDebugMicrosatellite(const Contig& contig, ReadIndelCall& call) const
{
    call.dbmsatPosn = FindNearestRepeat(contig, call).first;
}

// ---- Read counts ----

int IndelDetector::CountReadsAt(int p, Contig& contig) const
{
    int aligned;
    try {
        aligned = contig.active->GetAlignedPosition(p);
    } catch (const std::out_of_range&) {
        return 0;   // beyond the active sequence: no read is counted
    }
    int reads = 0;
    for (Sequence* read : contig)
        reads += read->SpansPosition(aligned) ? 1 : 0;
    return reads;
}

int IndelDetector::CountReadsNear(int p, Contig& contig, int w) const
{
    // The aligned positions of p - w .. p + w - 1; those beyond the active
    // sequence are skipped, those below 1 looked up as 1.
    std::vector<int> aligned;
    for (int k = p - w; k < p + w; ++k) {
        try {
            aligned.push_back(contig.active->GetAlignedPosition(std::max(k, 1)));
        } catch (const std::out_of_range&) {
        }
    }
    int reads = 0;
    for (Sequence* read : contig)
        reads += std::any_of(aligned.begin(), aligned.end(), [read](int a) { return read->SpansPosition(a); }) ? 1
                                                                                                               : 0;
    return reads;
}

}  // namespace Tervalion
