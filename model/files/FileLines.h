// The lines of one file, read whole through a FileReader into a reused
// buffer and handed out in place: each line's newline becomes the NUL that
// ends it, so the word readers scan it where it lies. The read loader reads
// millions of PHD and .poly lines this way, without a copy per line.
//
// Lines are counted as FileReader counts them: the newlines consumed.
#pragma once

#include "FileReader.h"
#include "String.h"

namespace Tervalion {

class FileLines {
public:
    // The lines will lie in buffer, which keeps its room from file to file.
    explicit FileLines(String& buffer);
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    // Takes in everything left in the reader's file; the count starts at 0.
    // A file too large for the buffer throws String's allocation error.
    void Read(FileReader& reader);

    // The next line without its newline (a last line without one counts
    // too); null when no byte is left.
    char* NextLine();
    // The next line that holds a character other than a blank (a NUL byte
    // counts as such a character); null when none is left.
    char* NextNonBlankLine();

    // Whether a line not handed out yet begins with keyword; nothing is
    // handed out or counted.
    bool AheadBegins(const char* keyword) const;

    // No byte is left.
    bool AtEnd() const { return next >= end; }
    // The newlines consumed so far.
    int GetLineNumber() const { return lineNumber; }

private:
    String& buffer;
    char* next;             // the first byte not handed out
    char* end;              // the end of the file's bytes
    char* lineEnd;          // the end of the line handed out last
    int lineNumber;
};

}  // namespace Tervalion
