// The -idat tables of the locus analysis: the per-read indel results and the
// list of loci, written to standard output by IndelDetector::AnalyzeLoci.
#pragma once

#include <iosfwd>
#include <vector>

#include "IndelLocus.h"
#include "ReadIndelCall.h"

namespace Tervalion {

// The header line of the per-read table (flushed).
std::ostream& WriteReadIndelHeader(std::ostream& out);
// The 20 values of one row after the read name, and the line end (flushed).
std::ostream& WriteReadIndelCall(std::ostream& out, const ReadIndelCall& call);
// The header line and one line per locus.
std::ostream& WriteIndelLoci(std::ostream& out, const std::vector<IndelLocus>& loci);

}  // namespace Tervalion
