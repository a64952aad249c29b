// The checks of the ACE file that the index pass makes line by line, so that a
// cut or damaged file is refused before anything is read from it or written:
// every contig holds the reads (RD blocks) and base segments (BS lines) that
// its CO line declares, every RD block holds the bases its RD line declares,
// and a QA line follows every read's bases. A count that a CO or RD line
// does not give is not checked. On the way it lists the assembly's reads and
// the PHD file each DS line names (AssemblyReads).
#pragma once

#include <string>

#include "String.h"

namespace Tervalion {

class AssemblyReads;

class AceRecordCheck {
public:
    // Checks the file named fileName (the name its errors carry); lists the
    // reads into reads unless that is null.
    AceRecordCheck(const std::string& fileName, AssemblyReads* reads);

    // The next line of the file, lineNo its number. Throws ParseError where
    // the file fails a check.
    void Line(const String& line, int lineNo);
    // The end of the file, after line lastLine; throws ParseError where the
    // last contig or read is cut short.
    void End(int lastLine);

private:
    // What the lines after an RD line are.
    enum class Place { kRecords, kBases, kAfterQa };

    void StartContig(const char* first, int lineNo);
    void EndContig(int lineNo);
    void StartRead(const char* first, int lineNo);
    void CountBases(const char* first, int lineNo);
    [[noreturn]] void NoQaLine(int lineNo) const;

    std::string fileName;
    AssemblyReads* reads;
    Place place = Place::kRecords;
    // The contig being read: its name, CO line, the reads and base segments
    // it declares (-1: not declared) and holds so far.
    bool inContig = false;
    std::string contigName;
    int contigLine = 0;
    int declaredReads = -1;
    int declaredSegments = -1;
    int heldReads = 0;
    int heldSegments = 0;
    // The read whose RD block is being read: its name, RD line, declared
    // bases (-1: not declared) and the bases so far.
    std::string readName;
    int readLine = 0;
    int declaredBases = -1;
    long long heldBases = 0;
};

}  // namespace Tervalion
