// The per-contig object of indel detection: the two likelihood tables that
// score a read's base calls, the per-read scan results, the length limits, the
// repeat settings, what the scan carries from read to read and the -idat setting.
// It holds no pointer to the contig; every operation receives it.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "IndelLikelihoodTable.h"
#include "IndelLocus.h"
#include "ReadIndelCall.h"
#include "String.h"

namespace Tervalion {

class Contig;
class Sequence;
class TextSequence;
struct IndelSite;
struct IndelSiteRead;

// The random numbers that divide wide clusters: each call gives 0 to 2147483647.
using IndelRandom = std::function<int()>;

class IndelDetector {
public:
    // Builds both likelihood tables from the generated constants, copies the
    // -md copy-number list; debug is the -idat setting.
    IndelDetector(bool debug, const std::vector<int>& minRepeatCopies);
    IndelDetector(const IndelDetector&) = delete;
    IndelDetector& operator=(const IndelDetector&) = delete;

    // A piece (first, last) of a read's scan range.
    using Segment = std::pair<int, int>;
    // The repeat nearest to a call: (position, distance), both -1 for none.
    using NearestRepeat = std::pair<int, int>;

    // ---- The whole search of one contig (in-memory pipeline) ----
    // PrepareSearch, ScanRead for every usable read in list order, AnalyzeLoci.
    void DetectIndels(Contig& contig);

    // ---- Preparation and the per-read scan ----
    // Refills the contig's indel repeats, sets the length limits, prints the
    // search line; with debug prints the repeats and counts the coverage.
    void PrepareSearch(Contig& contig);
    // Scans one usable read and stores at most one ReadIndelCall under its name.
    void ScanRead(Contig& contig, Sequence& read, const TextSequence& active);
    // What the scan of one read leaves for the detector: the record to store
    // (none when the read's range is too short) and what the scan carries
    // on to the next read.
    struct ReadScan {
        bool stored = false;
        ReadIndelCall call;
        bool firstSegment = false;      // its upstream segment was scanned on its own ...
        double upstreamQ = 0.0;         // ... with this upstream quality
        std::map<char, double> carriedSums;     // the last trace stage's tallies; empty without one
        std::map<char, int> carriedCounts;
    };
    // ScanRead in two halves. ScanAlone reads the read, the contig and the
    // detector and changes none of them, so that reads may be scanned at the
    // same time once PrepareSearch has run; StoreScan, in read order, does
    // what ScanRead does with the result.
    ReadScan ScanAlone(const Contig& contig, Sequence& read, const TextSequence& active);
    void StoreScan(const Sequence& read, ReadScan&& scan);
    // The segments of start..end between splitting repeats, by position.
    std::vector<Segment> SplitAtRepeats(const Contig& contig, int start, int end, bool complemented) const;
    // The repeat inside the call's range nearest to its indel position.
    NearestRepeat FindNearestRepeat(const Contig& contig, const ReadIndelCall& call) const;
    // msatPosn and dbmsatPosn from the nearest repeat; msDist when there is one.
    void SetMicrosatellite(const Contig& contig, ReadIndelCall& call) const;
    // dbmsatPosn only.
    void SetDebugMicrosatellite(const Contig& contig, ReadIndelCall& call) const;
    // Reads that span the active sequence's position p; 0 beyond its end.
    int CountReadsAt(int p, Contig& contig) const;
    // Reads that span some position p - w .. p + w - 1 (below 1 counts as 1).
    int CountReadsNear(int p, Contig& contig, int w) const;

    // ---- Locus scoring, calling and genotyping ----
    // Clusters the read calls into loci, scores them, stores the called loci
    // that some read carries with their genotypes; empties the indel repeats.
    void AnalyzeLoci(Contig& contig);
    // Decides the carriers of a called locus and, when there is one, stores
    // site, siteRead and the locus's per-read genotypes in the contig.
    void GenotypeLocus(Contig& contig, const IndelLocus& locus, const IndelSite& site,
                       const IndelSiteRead& siteRead);

    // ---- Locus clustering (uses none of the detector's state) ----
    // The loci of positions (which gains a copy of its last element), in
    // ascending order, with only start and end set; seeds the system's
    // generator with the process id.
    static std::vector<IndelLocus> ClusterLoci(std::vector<int>& positions, int gap, int maxWidth);
    // The same with the random numbers of random.
    static std::vector<IndelLocus> ClusterLoci(std::vector<int>& positions, int gap, int maxWidth,
                                               const IndelRandom& random);
    // The system's generator seeded with seed, as an IndelRandom.
    static IndelRandom SystemRandom(unsigned seed);
    // Sorts positions, appends last + 20 x gap, returns the groups before it.
    static std::vector<std::vector<int>> SplitByGap(std::vector<int>& positions, int gap);
    // k members of group in a random order (draws group.size() numbers).
    static std::vector<int> ChooseRandomSubset(const std::vector<int>& group, int k, const IndelRandom& random);
    // One label 0..k-1 per point and the cost of the last labelling; centres move.
    static std::vector<int> RunKMedians(const std::vector<int>& points, int k, std::vector<int>& centres,
                                        int& cost);
    // The middle value (mean of the two middle ones for an even count); sorts values.
    static double ComputeMedian(std::vector<int>& values);

    // Both tables by small numbers, as the scan reads them: made from the
    // tables as they stand at the first call (PrepareSearch makes the call,
    // before any read is scanned), the same from then on.
    const IndelTableRows& TableRows();

    // Mixed-allele model: 12 quality bins x 15 genotype codes x 17 observed codes.
    IndelLikelihoodTable mixedAlleleTable;
    // Single-allele (reference) model: 12 x 5 x 17.
    IndelLikelihoodTable singleAlleleTable;
    // One result per scanned read, in byte-wise order of the names; a second
    // record under a name goes after the first, and a lookup finds the first.
    std::multimap<String, ReadIndelCall> readCalls;
    // Longest insertion and deletion scanned: set before any scan (0 until then).
    int maxInsertion = 0;
    int maxDeletion = 0;
    std::vector<int> minRepeatCopies;
    // Per-base upstream sums and counts that the last scan left behind.
    std::map<char, double> carriedBaseSums;
    std::map<char, int> carriedBaseCounts;
    // The upstreamQ of the last first-segment scan; -1.0 before one.
    double carriedUpstreamQ = -1.0;
    bool debug;
    // With debug: unpadded consensus position -> reads with a called base there.
    std::map<int, int> debugCoverage;
    // The likelihood scan of one range of a read into a call, in place of
    // Sequence::ScoreIndelShift with the detector's settings; empty (the
    // default) runs that scan. Tests set it to give the scan's results.
    using ShiftScan = std::function<void(Sequence& read, int from, int to, const TextSequence& active,
                                         ReadIndelCall& call)>;
    ShiftScan shiftScan;

private:
    std::unique_ptr<IndelTableRows> tableRows;
};

}  // namespace Tervalion
