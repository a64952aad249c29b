// The per-contig object of indel detection: the two likelihood tables that
// score a read's base calls, the per-read scan results, the length limits, the
// repeat settings, what the scan carries from read to read and the -idat setting.
// It holds no pointer to the contig; every operation receives it.
#pragma once

#include <map>
#include <vector>

#include "IndelLikelihoodTable.h"
#include "ReadIndelCall.h"
#include "String.h"

namespace Tervalion {

class IndelDetector {
public:
    // Builds both likelihood tables from the generated constants, copies the
    // -md copy-number list; debug is the -idat setting.
    IndelDetector(bool debug, const std::vector<int>& minRepeatCopies);
    IndelDetector(const IndelDetector&) = delete;
    IndelDetector& operator=(const IndelDetector&) = delete;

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
};

}  // namespace Tervalion
