// The reader of the ACE assembly file, in two passes: the index pass lists
// every contig with the place of its CO line; the contig pass builds one
// Contig from an index entry with its consensus, its selected reads (their
// placement and the place of their bases, which the read loader fetches
// later), its reference read and the CT tags of the types the rc file names.
//
// The index pass opens the ACE file and leaves it open in the run context
// (AnalysisRun::aceInput); every later pass reads that one open file from a
// place of its own, so that all of them read the file the index describes,
// whatever is put in its place meanwhile. A contig pass without an index
// pass before it finds no file. The options, the run context and the
// selector are borrowed and must outlive the reader.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ContigIndexEntry.h"

namespace Tervalion {

class AnalysisRun;
class Contig;
class Options;
class String;
class StringPredicate;
class StringScanner;

class AceFileReader {
public:
    // Block size of every read of the ACE file, the loader's included.
    static constexpr int blockSize = 1 << 16;

    // Stores the name and the three pointers; opens nothing.
    AceFileReader(const std::string& fileName, const Options* options, AnalysisRun* run,
                  const StringPredicate* selector);

    // ---- Index pass ----
    // Every contig (one entry per CO line) in file order; the first non-blank
    // line must begin with the word AS. A file that cannot be opened prints
    // "ERROR: can not open the ACE file " and the name and throws the integer
    // 1; malformed input throws ParseError, and so does a file that a cut or
    // a lost line has damaged (AceRecordCheck). The file, opened anew by
    // each index pass, stays open as the run's aceInput, and the run's
    // assemblyReads list the file's reads and their PHD files. On the way it
    // lists the file's CT blocks (tagBlocks) for the contig passes after it.
    std::vector<ContigIndexEntry> ReadContigIndex();

    // ---- Contig pass ----
    // The contig whose CO line the entry names, with the CT blocks of the
    // contig wherever they stand after its CO line, read from the file that
    // the index pass opened. Throws ParseError for malformed input, the
    // integer 1 (after its message) when no index pass has opened the file,
    // for an offset it cannot seek and for a complemented reference read
    // with indel detection on; nothing is returned then.
    std::unique_ptr<Contig> ReadContig(const ContigIndexEntry& entry) const;
    // The same with the messages written to log instead of standard error.
    // It reads only the file (by position, through a reader of its own) and
    // the members below, which the index pass alone changes, so contig
    // passes may run on several threads at once.
    std::unique_ptr<Contig> ReadContig(const ContigIndexEntry& entry, std::ostream& log) const;

    // ---- CT blocks ----
    // The header line of a CT block: contig name, tag type, program word,
    // then start and end as written (1-based).
    struct TagHeader {
        std::string contig;
        std::string type;
        std::string program;
        int start = 0;
        int end = 0;
    };
    // Reads the header from the words of scanner's line (word is scratch);
    // false when the five values are not there ("invalid CT block").
    [[nodiscard]] static bool ReadTagHeader(StringScanner& scanner, String& word, TagHeader& header);

    // A CT block of the ACE file: where its CT{ line starts, that line's
    // number and where the line after the block starts.
    struct TagBlock {
        long long offset;
        int line;
        long long end;
    };
    // The CT blocks of the file as a contig pass reads them past its contig
    // (each from its CT{ line through its header, the line after it and a
    // comment), met by reading from the AS line on: all in file order, and
    // for each contig name of their headers where its blocks stand in that
    // list. A pass that has left its contig at a line outside every block
    // would meet just these blocks from there to the end of the file, so it
    // reads only the listed ones of its contig. Complete only when the index
    // pass has read every block without fault; a block a pass would fail on
    // is met by reading line by line, as are all blocks when none are listed.
    struct TagBlockList {
        bool complete = false;
        std::vector<TagBlock> blocks;
        std::unordered_map<std::string, std::vector<std::size_t>> ofContig;
    };

    std::string fileName;               // the ACE file (AnalysisRun::aceFile)
    const Options* options;             // the run's settings; not owned
    AnalysisRun* run;                   // tag-type sets; given to every read; not owned
    const StringPredicate* selector;    // chooses the reads; not owned
    TagBlockList tagBlocks;             // listed by the index pass
};

}  // namespace Tervalion
