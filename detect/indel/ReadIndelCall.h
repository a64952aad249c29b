// The result of one read's indel scan, kept by value in the indel detector
// under the read's name and read back by the locus analysis.
#pragma once

namespace Tervalion {

struct ReadIndelCall {
    double pIndel = -1e20;      // log-likelihood of the best shift, mixed-allele model
    double pNonIndel = 0.0;     // log-likelihood of the single-allele model
    double pIndelIR = 0.0;      // mixed-allele term stored with the best shift
    double llr = -7.0;          // the read's indel log-likelihood ratio; -7.0: no indel
    double htRatio = 0.0;       // median secondary/primary peak height downstream; -1.0: none
    double htDrop = 0.0;        // drop of the mean log amplitude from upstream to downstream
    double upstreamQ = 0.0;     // mean quality upstream of the breakpoint
    double upHtRatio = 0.0;     // median secondary/primary peak height upstream; -1.0: none
    double nsallr = -7.0;       // the veto model's value; above 4.9 llr becomes -7.0
    int start = -1;             // first and last unpadded consensus position of the range
    int end = -1;
    int indelPosn = -1;         // breakpoint of the best shift; 0 after a rejection
    int downstreamLen = -1;     // observations after the breakpoint
    int msatPosn = -1;          // position beside the nearest indel repeat; -1: none
    int dbmsatPosn = -1;        // the same, kept for the debugging table
    int nSites = 0;             // observations scored for the best shift, less one
    int indelLen = 0;           // best shift: negative an insertion, positive a deletion
    int msDist = 0;             // distance to the nearest repeat; 999 when none was found
    int segmentStart = 0;       // the segment scanned first
    int segmentEnd = 0;
    int nAlnReads = 0;          // with -idat: reads with a called base at indelPosn
    bool complement = false;    // the read is complemented in the contig
};

}  // namespace Tervalion
