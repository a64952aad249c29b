// The command line of mimetrace: a FASTA file name followed by "-q" with a
// quality, "-r" with an optional reference suffix and "-abi"; or a help or
// version word alone. Runs the generator over every record of the file.
#pragma once

#include "String.h"

namespace Mimetrace {

class MimetraceApp {
public:
    MimetraceApp();

    // Runs the program; the result is its exit status: 0 for a normal end,
    // help and version, 1 for a missing file name and every error.
    int Run(int argc, const char* const argv[]);

    // The texts printed on standard error, each with its closing line end.
    static Tervalion::String GetUsageText();
    static Tervalion::String GetVersionText();

    // How a "-q" word stands: a whole number of 0 to 59 given in digits,
    // a whole number outside that range, or no whole number at all.
    enum class Quality { Valid, OutOfRange, Invalid };
    static Quality CheckQuality(const Tervalion::String& word);

private:
    // Reads the words after the FASTA file name into the settings; false
    // after an error message.
    [[nodiscard]] bool ParseOptions(int argc, const char* const argv[]);
    // Writes every record of the FASTA file (only the first with "-r").
    int Generate();

    Tervalion::String fastaPath;   // the FASTA file
    Tervalion::String quality;     // quality text of every call, "59" unless given
    Tervalion::String refSuffix;   // "-r" suffix; ".REF" unless given
    bool referenceMode;            // "-r" given
    bool abiFormat;                // "-abi" given
};

}  // namespace Mimetrace
