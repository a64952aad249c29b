// The -idat tables of the locus analysis: the per-read indel results and the
// list of loci, written to standard output by IndelDetector::AnalyzeLoci.
#pragma once

#include <ostream>
#include <vector>

#include "IndelLocus.h"
#include "ReadIndelCall.h"

namespace Tervalion {

// Aligns the padded fields of a stream (std::ios::left, right or internal)
// while it lives, then gives the stream its own alignment back. The -idat
// tables are right-aligned whatever the stream's alignment: they share
// standard output with the report, which is left-aligned.
class ScopedAlignment {
public:
    ScopedAlignment(std::ostream& out, std::ios::fmtflags alignment)
        : stream(out), saved(out.setf(alignment, std::ios::adjustfield))
    {
    }
    ~ScopedAlignment() { stream.setf(saved, std::ios::adjustfield); }
    ScopedAlignment(const ScopedAlignment&) = delete;
    ScopedAlignment& operator=(const ScopedAlignment&) = delete;

private:
    std::ostream& stream;
    std::ios::fmtflags saved;
};

// The tables' fields are right-aligned whatever the stream's alignment.
// The header line of the per-read table (flushed).
std::ostream& WriteReadIndelHeader(std::ostream& out);
// The 20 values of one row after the read name, and the line end (flushed).
std::ostream& WriteReadIndelCall(std::ostream& out, const ReadIndelCall& call);
// The header line and one line per locus.
std::ostream& WriteIndelLoci(std::ostream& out, const std::vector<IndelLocus>& loci);

}  // namespace Tervalion
