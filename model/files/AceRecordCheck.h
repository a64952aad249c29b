// The checks of the ACE file that the index pass makes line by line, so that a
// cut or damaged file is refused before anything is read from it or written:
// every contig holds the consensus bases, the reads (RD blocks) and base
// segments (BS lines) that its CO line declares, every RD block holds the
// bases its RD line declares, a QA line follows every read's bases, and each
// read of a contig has its AF line and each AF line its read (every read of
// the file, whichever the run selects). A count that a CO or RD line does not
// give is not checked. The consensus is read as the contig pass reads it: the
// lines after the CO line up to the first blank line, so that a consensus
// that runs on into the next record fails its count. On the way it lists the
// assembly's reads and the PHD file each DS line names (AssemblyReads).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
    // What the lines are: a consensus (after a CO line), records, read
    // bases (after an RD line), the line after a QA line.
    enum class Place { kConsensus, kRecords, kBases, kAfterQa };

    // An AF line or RD block of the contig: its read's name (in names) and line.
    struct Placement {
        std::size_t offset;
        std::size_t length;
        int line;
    };

    void StartContig(const char* first, int lineNo);
    void CountConsensus(const char* first);
    void EndConsensus();
    // Ends the contig, or the part of the file before the first one.
    void EndContig(int lineNo);
    void CheckCounts(int lineNo) const;
    void NotePlacement(std::vector<Placement>& list, std::string_view name, int lineNo);
    // Throws ParseError when a read of the contig (inAContig false: of the
    // part before the first contig) lacks its AF line or an AF line its read.
    void MatchPlacements(bool inAContig);
    void FindUnmatched(bool inAContig);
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
    int declaredConsensus = -1;
    long long heldConsensus = 0;
    // The names of the contig's AF lines and RD blocks (from the file's
    // start up to its first CO line: those before any contig), in file order.
    std::string names;
    std::vector<Placement> afLines;
    std::vector<Placement> rdBlocks;
    // The read whose RD block is being read: its name, RD line, declared
    // bases (-1: not declared) and the bases so far.
    std::string readName;
    int readLine = 0;
    int declaredBases = -1;
    long long heldBases = 0;
};

}  // namespace Tervalion
