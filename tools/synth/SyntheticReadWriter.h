// Writes the synthetic read of one FASTA record: a chromatogram (SCF 2.00, or
// ABIF) with one identical peak for each letter A, C, G or T in that letter's
// channel, the letters 12 samples apart; the PHD file that calls every letter
// with one fixed quality at its peak; and, unless it is a reference read, the
// .poly file that gives every letter as the only peak with a fixed area.
#pragma once

#include <string>

#include "ReplacementFile.h"
#include "String.h"

namespace Mimetrace {

class SyntheticReadWriter {
public:
    // Stores the settings and resolves the three output folders below the
    // base folder (a folder that fails its check is replaced by the base
    // folder itself). Writes nothing.
    SyntheticReadWriter(const Tervalion::String& quality, const Tervalion::String& refSuffix,
                        bool referenceMode, bool abiFormat);
    SyntheticReadWriter(const SyntheticReadWriter&) = delete;
    SyntheticReadWriter& operator=(const SyntheticReadWriter&) = delete;

    // Writing.
    // Writes the files of one record, each announced on standard output.
    // False, after a message on standard error and with nothing written, when
    // the read name would lead outside the output folders or the record is
    // too long for a chromatogram. Throws the integer 1, after a message on
    // standard error, when an output file cannot be written; a file that was
    // there before stays as it was.
    [[nodiscard]] bool WriteSequence(const Tervalion::String& name, const Tervalion::String& text);

    // The most letters a record may have: beyond it an offset or a count of
    // its chromatogram would not fit a 32-bit field.
    static long long MaxLetters();

    // The folder that holds the output folders: the working folder, or, when
    // its last component is "edit_dir", the project folder above it.
    static Tervalion::String BaseFolder(const Tervalion::String& workingFolder);

private:
    // The folder below base, or base itself when the folder fails its check.
    static Tervalion::String ResolveFolder(const Tervalion::String& base, const char* name);

    // The three files of a record; letters are upper case.
    void WriteScf(const Tervalion::String& path, const std::string& letters);
    void WriteAbif(const Tervalion::String& path, const std::string& letters);
    void WritePhd(const Tervalion::String& path, const Tervalion::String& readName,
                  const Tervalion::String& chromatName, const std::string& letters);
    void WritePoly(const Tervalion::String& path, const Tervalion::String& readName,
                   const std::string& letters);
    // The sample values of channel (0 to 3 for A, C, G, T) from sample first
    // on, count of them, as 16-bit big-endian integers; stride bytes apart.
    static void LaySamples(const std::string& letters, int channel, long long first, int count,
                           unsigned char* out, int stride);

    // Output through a complete temporary file beside path, renamed into
    // place by EndFile; both throw the integer 1 after "can not write file".
    void BeginFile(const Tervalion::String& path);
    void EndFile();
    [[noreturn]] void FailFile();

    Tervalion::ReplacementFile writer; // writes every output file in turn
    Tervalion::String chromatDir;      // folder of the chromatograms
    Tervalion::String phdDir;          // folder of the PHD files
    Tervalion::String polyDir;         // folder of the .poly files
    Tervalion::String quality;         // quality text of every call
    Tervalion::String refSuffix;       // suffix of a reference read's name
    bool referenceMode;                // "-r": a reference read without a .poly file
    bool abiFormat;                    // "-abi": ABIF chromatograms in place of SCF
};

}  // namespace Mimetrace
