// Reads the records of a FASTA file one after another: a header line whose
// first non-blank character is '>' names a record (the first word after the
// '>'), and the other non-blank lines up to the next header are its text.
#pragma once

#include "FileReader.h"
#include "String.h"

namespace Mimetrace {

class FastaReader {
public:
    FastaReader();
    FastaReader(const FastaReader&) = delete;
    FastaReader& operator=(const FastaReader&) = delete;

    // Opening and closing.
    // Opens the file for reading; false when it cannot be opened or read.
    [[nodiscard]] bool Open(const Tervalion::String& path);
    void Close();

    // Records.
    // The next record: name becomes the first word after its header's '>'
    // (empty when there is none) and text its lines joined without
    // separators; lines before the first header belong to the first record.
    // False when no record is left (a file without a header has none) or
    // the file could not be read to its end.
    [[nodiscard]] bool NextRecord(Tervalion::String& name, Tervalion::String& text);
    // True when reading the file failed before its end.
    bool Failed() const;

private:
    // Whether line is a header; when it is, name receives its name.
    static bool ParseHeader(const Tervalion::String& line, Tervalion::String& name);

    Tervalion::FileReader reader;
    Tervalion::String line;          // the line being read
    Tervalion::String pendingName;   // the name of the header read last
    bool pending;                    // a header was read whose record is not handed out yet
    bool atEnd;                      // the file has been read to its end
};

}  // namespace Mimetrace
