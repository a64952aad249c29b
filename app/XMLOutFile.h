// The XML report: the declaration, the root element report with its header,
// command_line and one contig element per processed contig. Elements other
// than report, header, command_line, contig and the block elements hold one
// line of text; texts from the input and the settings are escaped so that the
// document is well-formed whatever they hold (see XmlText.h).
#pragma once

#include "OutFile.h"

namespace Tervalion {

class XMLOutFile : public OutFile<char> {
public:
    using OutFile<char>::OutFile;

    // The declaration, the start tag of report, header and command_line.
    void WriteHeader() override;
    // An empty line and one contig element with the blocks that the options
    // switch on.
    void WriteContig(Contig& contig) override;
    // "</report>".
    void WriteFooter() override;

    // The block-snp_genotype element (column false) or the block-manual_snp
    // element (column true).
    void WriteGenotypeBlock(Contig& contig, bool column);
    // The block-sample_quality element.
    void WriteSampleBlock(Contig& contig);
};

}  // namespace Tervalion
