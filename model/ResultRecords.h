// The plain per-read and per-locus results of a contig: held by value in the
// contig's vectors and maps (and in the driver's summaries), copied member by
// member, filled by the pipelines and the indel analysis, read by the report,
// navigation and tag writers. Every field starts at 0 ('N' for a letter).
#pragma once

#include "String.h"

namespace Tervalion {

// One read's genotype call at a SNP site; an element of SnpSite::calls.
struct GenotypeCall {
    int readIndex = 0;          // index of the read's name in Contig::readNames
    int readPosition = 0;       // read position (read orientation) of the read's base at the site
    char allele1 = 'N';         // the read's primary base after the call
    char allele2 = 'N';         // the read's secondary base after the call
    int score = 0;              // the read's call score, 0 to 99 (Sequence::GetCallScore)
};

// One prepared read's quality clip; an element of Contig::sampleQuality.
struct SampleQuality {
    int readIndex = 0;          // index of the read's name in Contig::readNames
    int clipStart = 0;          // first base of the clip, read orientation
    int clipEnd = 0;            // last base of the clip, read orientation
    int meanQuality = 0;        // mean base quality inside the clip
};

// One called indel locus; an element of Contig::indelSites. Positions are
// unpadded positions of the contig's active sequence.
struct IndelSite {
    int posn = 0;               // indel position of the locus
    int alignedPosn = 0;        // aligned position of posn in the active sequence
    int indelLen = 0;           // indel length of the locus
    int score = 0;              // locus score 0 to 100 (ScoreOfLlr of llr)
    int start = 0;              // first indel position of the locus span
    int end = 0;                // last indel position of the locus span
    int msatPosn = 0;           // nearest microsatellite position; -1 when there is none
    int dbmsatPosn = 0;         // second microsatellite position of the debug table; -1 when none
    unsigned char flag = 0;     // 0: listed in the report; otherwise left out
    double llr = 0.0;           // log-likelihood ratio of the locus

    // 100 e^llr / (1 + e^llr) truncated toward zero: llr 0 gives 50, -1
    // gives 26, 50 gives 100. Shared by the locus score and a read's score;
    // an llr too large for e^llr gives 100, and NaN gives 0.
    static int ScoreOfLlr(double llr);
};

// The best-supporting read of a called locus; an element of
// Contig::indelSiteReads, index-parallel to Contig::indelSites.
struct IndelSiteRead {
    String readName;            // the read whose own indel call has the highest llr
    int siteScore = 0;          // the locus score (as IndelSite::score)
    int readScore = 0;          // that read's score (IndelSite::ScoreOfLlr of its llr)
    int indelPosn = 0;          // that read's indel position
    int indelLen = 0;           // that read's indel length
    int msatPosn = 0;           // that read's microsatellite position; 0 or below: none
    int reserved = 0;           // a further int that nothing sets or reads
};

// One read's genotype at a called indel locus; held in
// Contig::readIndelGenotypes by locus position and read name.
struct ReadIndelGenotype {
    char code = 'N';            // 'H', 'x', 'L', 'S', 'w', 'N' (no call) or 'X' (no called base)
    int posn = 0;               // the locus's indel position (the outer key)
    int readPosition = 0;       // read position of the locus base in this read
    int secondPosition = 0;     // 'H': the read's own indel position; else 0
    int length = 0;             // 'H': the read's indel length; else 0
    int score = 0;              // score of the call; -1 for 'w', 'x' and 'N'
    int msatPosn = 0;           // the microsatellite position of the locus
    int reserved1 = 0;          // three further ints that the genotyping sets to 0
    int reserved2 = 0;
    int reserved3 = 0;
    double value = 0.0;         // the call's probability, printed only in the debug columns
};

}  // namespace Tervalion
