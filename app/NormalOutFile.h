// The plain report: keyword lines that open and close blocks, and lines of
// left-aligned fixed-width columns (a value longer than its field is written
// whole). Every line ends with one line feed.
#pragma once

#include "OutFile.h"

namespace Tervalion {

class NormalOutFile : public OutFile<char> {
public:
    using OutFile<char>::OutFile;

    // "BEGIN_MESSAGE", the header block and the command-line block; flushed.
    void WriteHeader() override;
    // An empty line, then "BEGIN_CONTIG" to "END_CONTIG" with the blocks that
    // the options switch on.
    void WriteContig(Contig& contig) override;
    // "END_MESSAGE".
    void WriteFooter() override;

    // The GENOTYPE block (column false) or the COLUMNGENOTYPE block (column
    // true): the genotype calls of the called or of the column-tagged sites.
    void WriteGenotypeBlock(Contig& contig, bool column);
    // The SAMPLE block: each read's quality clip and mean quality.
    void WriteSampleBlock(Contig& contig);
};

}  // namespace Tervalion
