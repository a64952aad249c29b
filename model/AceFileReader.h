// The reader of the ACE assembly file, in two passes: the index pass lists
// every contig with the place of its CO line; the contig pass builds one
// Contig from an index entry with its consensus, its selected reads (their
// placement and the place of their bases, which the read loader fetches
// later), its reference read and the CT tags of the types the rc file names.
//
// The reader keeps no file open between calls: each pass opens its own and
// closes it when it returns or fails. The options, the run context and the
// selector are borrowed and must outlive the reader.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ContigIndexEntry.h"

namespace Tervalion {

class AnalysisRun;
class Contig;
class Options;
class StringPredicate;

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
    // a lost line has damaged (AceRecordCheck). The run's assemblyReads then
    // list the file's reads and their PHD files.
    std::vector<ContigIndexEntry> ReadContigIndex() const;

    // ---- Contig pass ----
    // The contig whose CO line the entry names, read from there to the end of
    // the file (CT blocks count wherever they stand after it). Throws
    // ParseError for malformed input, the integer 1 (after its message) for
    // a file that cannot be opened or sought and for a complemented
    // reference read with indel detection on; nothing is returned then.
    std::unique_ptr<Contig> ReadContig(const ContigIndexEntry& entry) const;
    // The same with the messages written to log instead of standard error.
    // It reads only the file and the members below, so contig passes may run
    // on another thread than the analysis.
    std::unique_ptr<Contig> ReadContig(const ContigIndexEntry& entry, std::ostream& log) const;

    // A CT block of the ACE file: where its CT{ line starts, that line's
    // number and where the line after the block starts.
    struct TagBlock {
        long long offset;
        int line;
        long long end;
    };

    std::string fileName;               // the ACE file (AnalysisRun::aceFile)
    const Options* options;             // the run's settings; not owned
    AnalysisRun* run;                   // tag-type sets; given to every read; not owned
    const StringPredicate* selector;    // chooses the reads; not owned
    // The CT blocks from tagBlocksFrom (-1: none listed) to the end of the
    // file, in file order, as the first contig pass that read there listed
    // them; the later passes jump from one to the next. Contig passes of one
    // reader therefore never run at the same time.
    mutable std::vector<TagBlock> tagBlocks;
    mutable long long tagBlocksFrom = -1;
};

}  // namespace Tervalion
