// One clustered indel locus of a contig. The clustering gives it its extent
// (start, end); the locus scoring fills the rest from the reads whose indel
// position lies in that extent; the genotyping reads it. Lives only during the
// locus analysis of one contig. The field names are those of the -idat table.
#pragma once

#include "WindowStats.h"

namespace Tervalion {

struct ReadIndelCall;

struct IndelLocus {
    int posn = 0;           // indel position of the locus's best read
    int indelLen = 0;       // that read's indel length (negative: insertion)
    int msatPosn = -1;      // that read's repeat position; -1: none
    int start = 0;          // smallest indel position of the locus
    int end = 0;            // largest indel position of the locus (inclusive)
    int cardinality = 0;    // read calls whose indel position lies in start..end
    int dbmsatPosn = -1;    // first debug repeat position among those calls; -1: none
    double llr = 0.0;       // the locus model's log-likelihood ratio
    double seqllr = 0.0;    // highest read llr among those calls
    double fracNR = 0.0;    // cardinality over the reads covering the locus
};

// Where a read's call places its indel, from the scan's breakpoint: a
// deletion at its first deleted base, an insertion at the base before which
// it sits, whatever the read's orientation. A call without an indel position
// (0 or -1) stays there, or becomes 1 for a complemented read.
int IndelSitePosition(const ReadIndelCall& call, bool complemented);

// The locus model: the log-likelihood ratio of a locus from the llr of its
// best read (seqllr) and the fraction of the covering reads that show it.
double IndelLocusLlr(double seqllr, double fracNR);

// The gap model of the genotyping: above 0.2 a read's alignment shows the
// indel of indelLength bases, from the insertion quality a and the net
// inserted bases b of its window (GapStats).
double IndelGapScore(int a, int b, int indelLength);

// The spacing model: above 0.2 a read's alignment breaks do not show the
// indel; from the breaks, their quality and peak spacing (SpacingStats).
double IndelSpacingScore(const SpacingStats& stats, int indelLength);

}  // namespace Tervalion
