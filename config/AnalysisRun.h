// The context of one run of tervalion: what the run resolved from its
// options (folders, file paths, the report stream), what its stages share
// (one reusable file reader and writer, scratch texts), what the rc file can
// change (tag-type sets, rank thresholds, date text) and the start time.
//
// The driver builds one on its stack and uses it in this order: construction;
// ApplyRcFile (which stores the options pointer that every other operation
// relies on); the command-line flags; SetUpPaths; then the analysis. The
// operations of the analysis are members too and are defined by the parts of
// the program that own them. Other parts read the members directly.
#pragma once

#include <fstream>
#include <ios>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AssemblyReads.h"
#include "DateTime.h"
#include "FileReader.h"
#include "FileWriter.h"
#include "InputFile.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "ReplacementFile.h"
#include "ReplacementStream.h"
#include "RunLock.h"
#include "String.h"
#include "StringScanner.h"

namespace Tervalion {

class Contig;
class ContigPrefetch;
class Sequence;
struct ContigSummary;

class AnalysisRun {
public:
    // Reads the clock and the working folder once; opens no file.
    AnalysisRun();
    ~AnalysisRun();
    AnalysisRun(const AnalysisRun&) = delete;
    AnalysisRun& operator=(const AnalysisRun&) = delete;

    // The size of the reused file buffers, and the first capacity of the scratch texts.
    static constexpr int bufferSize = 131072;
    static constexpr int scratchSize = 1024;

    // ---- Configuration ----
    // Stores options, then finds the rc file (Options::rcFile, else
    // ".tervalionrc" in the current folder, the home folder or
    // $TERVALION_PATH) and loads it; no rc file is no error. A named file or a
    // $TERVALION_PATH file that cannot be opened prints its message and throws
    // the integer 1; a malformed file prints the ParseError text and ends the
    // process with status 1.
    void ApplyRcFile(Options* options);
    // Applies the rc file at path line by line, then its flag lines. Throws
    // ParseError for a malformed line, std::runtime_error when the file cannot
    // be opened; the flag parser's integer 1 passes through.
    void LoadRcFile(const std::string& path);
    // Resolves and checks the folders, names or chooses the ACE file, resolves
    // the report and navigation paths and the temporary file name, and sets
    // the report stream: standard output, or the report file, which is opened
    // last (and never with -clear). Outputs that would replace an input or
    // each other are refused; a run that rewrites project files (updating
    // on, or -clear) takes the project's lock before the report is opened.
    // On failure it prints its message and throws an integer (1, or 2 for a
    // missing name).
    void SetUpPaths();
    // The score itself when ranking is off and force is false; otherwise its
    // rank 1 to 6 by the five thresholds.
    int GetRankOfScore(int score, bool force) const;

    // ---- Reads: loading and PHD tag rewriting ----
    // Defined in model/files/ReadLoader.cpp (LoadReadData) and model/files/PhdRewrite.cpp.
    // Loads the read's bases and quality clip, and its PHD and .poly data;
    // a read that the prefetch has loaded ahead is handed over instead.
    void LoadReadData(Contig* contig, Sequence* read);
    // Writes one PHD tag block over read positions first..last from tagType,
    // tagDate and tagComment.
    void WritePhdTag(FileWriter& out, long first, long last);
    // Copies a PHD file without the program's own tag blocks and END_SEQUENCE
    // lines (through the shared line buffer); a file without an END_DNA line
    // is copied whole.
    void CopyPhdWithoutOwnTags(FileReader& in, FileWriter& out);
    // Rewrites the read's PHD file with the program's tags; nothing without
    // updating. A read whose PHD file was never read is skipped with a
    // warning, one whose files the loader refused without a word (it gave
    // its warning). The old file is replaced only by a complete new one; on any
    // failure it stays, the message is printed and an exception is thrown.
    void UpdatePhdFile(Contig& contig, Sequence& read);

    // ---- ACE tag write-back ----
    // Defined in app/AceTagWriteBack.cpp.
    // Writes one CT block to writer from tagContig, tagType, tagDate and
    // tagComment: an empty line, CT{, the header line, the comment (when it
    // has a non-blank character) and }.
    void WriteAceTag(int start, int end);
    // Without updating only says so. Otherwise rewrites the ACE file without
    // the program's blocks of earlier runs and without blank lines at its
    // end, then appends a block for every called SNP site, microsatellite
    // and indel site of the summaries. The new file replaces the old one
    // only when complete, keeping its mode; -keep leaves the old text under
    // the ".bak" name. On any failure the file stays as it was, the message
    // names it and the integer 1 is thrown.
    void UpdateAceFile(const std::vector<ContigSummary>& summaries);
    // With updating on, makes every check of the ACE write-back that needs
    // no written file before the analysis rewrites any PHD file: the ACE
    // file opens and reads through, each of the program's blocks in it
    // closes, and a temporary file can be made beside it. A failure says so
    // and throws the integer 1.
    void CheckAceFileRewritable();

    // ---- What the run has replaced ----
    // Counted as the files are replaced, for the closing note of a run that
    // fails after replacing some.
    struct Rewritten {
        int phdFiles = 0;                   // PHD files rewritten or cleared
        bool aceFile = false;               // the ACE file rewritten or cleared
        std::vector<std::string> outputs;   // "report file PATH", "nav file PATH", ...
    };
    // Empty when nothing was replaced; otherwise a line that says which
    // files were and that a second run or -clear brings them in line.
    std::string RewrittenNote() const;

    // ---- Navigation files; each does nothing unless its file is switched on
    //      (-nav for the SNP file at navPath, -inav for the indel file at
    //      indelNavPath) ----
    // Defined in app/NavigationFiles.cpp.
    // Begins the file's replacement (a temporary file beside it; an earlier
    // file stays until the close) and writes its title line with the start
    // time; a file that cannot be opened throws std::runtime_error ("Cannot
    // open nav file PATH for writing", "unable to open indel navigator file
    // PATH").
    void OpenNavFile();
    void OpenIndelNavFile();
    // One region per SNP site (ascending) or per best-supporting indel read of
    // the contig, then a flush; nothing for a contig without reads.
    void WriteNavRegions(Contig& contig);
    void WriteIndelNavRegions(Contig& contig);
    // Closes the file and puts it in place of any earlier one. When any byte
    // failed to reach it, now or earlier, or it could not be put in place,
    // the earlier file stays, it prints "ERROR: could not write the nav file
    // PATH" (or "... the indel navigator file PATH") and throws the integer 1;
    // CloseIndelNavFile prints "Indel navigator file written to PATH" only
    // after a good close.
    void CloseNavFile();
    void CloseIndelNavFile();

    // ---- Tag clearing (-clear) ----
    // Defined in app/TagClearing.cpp.
    // Removes the program's own CT blocks from the ACE file, then its own
    // tags from every PHD file that the ACE file's DS lines name; each file
    // is replaced whole, with mode 0660, and no ".bak" copy. A PHD file that
    // is missing, has no plain file name, is no regular file or ends inside
    // one of the program's tags is reported and left as it was, the others
    // are cleared, and the integer 1 is thrown at the end. A PHD file that the
    // analysis would not read as its read's (see assemblyReads: cut before
    // END_DNA, named by two reads, another read's, too large) is left with a
    // warning. Any other failure leaves the file it met as it was, is
    // reported, and throws the integer 1 at once.
    void ClearOwnTags();

private:
    // Whether path opens for reading as a file (a folder does not count);
    // the file is closed again at once.
    static bool CanRead(const std::string& path);
    // Loads the rc file opened at openPath and names it shownPath in its
    // messages (they differ only for the one found in the working folder).
    void LoadRcFileAs(const std::string& openPath, const std::string& shownPath);
    // Applies one rc line (flag lines are appended to flags); a malformed
    // line throws its message as a std::string.
    void ApplyRcLine(const std::string& line, String& flags);
    // Resolves a report or navigation name: in the ACE folder when it has no
    // '/', else from the current folder with its folder checked. A name
    // ending in '/' prints missingMessage and the path and throws 2.
    String ResolveOutputName(const std::string& name, const char* missingMessage);
    // Resolves and checks the ACE, PHD and .poly folders.
    void ResolveFolders();
    // Names or chooses the ACE file.
    void ResolveAceFile();
    // Opens the report file.
    void OpenReport();
    // Throws std::runtime_error when an output that is switched on would
    // replace the ACE file, the rc file the run loaded, the lock file, a file
    // of the PHD, .poly or chromatogram folder ("chromat_dir/" of the work
    // folder) or another output.
    void RefuseOutputsOverInputs() const;
    // The lock file of the project, in the ACE folder.
    String LockPath() const;
    // Takes the project's lock ("ERROR: ..." and the integer 1 thrown when
    // another run holds it or it cannot be taken), then removes what killed
    // runs left in the ACE and PHD folders.
    void LockProject();
    // Removes the temporary files of ended runs from folder, saying so.
    void RemoveDeadFiles(const std::string& folder) const;

    // ---- Rewriting the ACE file (write-back and tag clearing) ----
    // Defined in app/AceTagWriteBack.cpp and app/TagClearing.cpp (ClearPhdFile).
    // The two rules that tell the program's own CT blocks by their header
    // line: the write-back's (the header holds " terValion ") and tag
    // clearing's (its third word is the program word in any case).
    enum class OwnBlockRule { kWriteBack, kClearing };
    // Opens the ACE file in reader, as the index pass opened it (aceInput),
    // and begins its replacement in writer ("ERROR: can not open the ACE
    // file PATH" and the integer 1 thrown when that fails, as without an
    // index pass; the caller's RewriteScope closes both), then copies it
    // without the program's own CT blocks, each with the empty line right
    // after it, and checks the reading and closes the file; other blocks keep
    // their lines, the opening line written as CT{. A block ends at its first
    // line that is } once trailing white space is cut. The write-back's copy
    // leaves out blank lines at the end; tag clearing's notes the PHD file
    // named on each DS line in phdNames. A file that ends inside an own
    // block is reported and throws the integer 1.
    // Without writing, the copy only reads the file through, with the same
    // checks and messages, and removes the temporary file again.
    void CopyAceWithoutOwnBlocks(OwnBlockRule rule, std::vector<String>* phdNames, bool writing = true);
    // Clears one PHD file of its own tags; false, with a message, when it is
    // missing, has no plain file name or ends inside an own tag.
    [[nodiscard]] bool ClearPhdFile(const String& name);

public:
    // Held from the path set-up to the end by a run that rewrites project
    // files; released last.
    RunLock projectLock;

    // ---- Outputs ----
    // Open when the report goes to a file; the report takes the place of an
    // earlier one only when OutFile::Close commits it.
    ReplacementStream reportFile;
    // reportFile or standard output, not owned; stays null for -clear with
    // the report going to a file, since tag clearing writes no report.
    std::ostream* report;
    // Standard output's alignment before SetUpPaths left-aligned it as the
    // report stream; the run gives it back when it ends.
    std::optional<std::ios::fmtflags> stdoutAlignment;
    ReplacementStream navStream;
    ReplacementStream indelNavStream;

    Rewritten rewritten;

    // ---- Reused for file after file ----
    FileReader reader;              // 131072-byte blocks
    ReplacementFile writer;         // 131072-byte buffer; the ACE rewrite and tag clearing write through it
    String line;                    // line buffer, 1024 bytes
    String token;                   // word buffer, 1024 bytes
    StringScanner scanner;          // walks line
    // The contigs and reads read ahead (set by the ContigPrefetch itself);
    // null without one.
    ContigPrefetch* prefetch = nullptr;
    // The assembly's reads and the PHD files their DS lines name, listed by
    // the ACE file's index pass before any contig is read.
    AssemblyReads assemblyReads;

    DateTime startTime;             // the one moment of the run
    ProgressMeter progress;         // for the tag clearing

    Options* options;               // the options record; not owned

    // ---- Resolved folders (ending in '/') and paths ----
    String currentDir;              // the working folder at construction
    String baseDir;                 // the work folder
    std::string aceDir;
    String phdDir;
    String polyDir;
    String rcPath;                  // the rc file loaded; empty without one
    std::string aceFile;
    // The ACE file as the index pass opened it. Every later pass (the
    // contig passes, the loads of the reads' bases, the write-back and tag
    // clearing) reads this one open file, each by position, so that the run
    // reads one whole file even when another run puts a new file in its
    // place meanwhile.
    InputFile aceInput;
    String navPath;                 // ends in ".nav"
    String indelNavPath;            // ends in ".nav"
    String outputPath;
    // A name from the start time in the ACE folder; it names no file: every
    // rewritten file gets its own fresh temporary file beside it.
    String tempPath;
    String tagStyle;                // copy of Options::tagType

    // ---- Set by the rc file ----
    std::set<std::string> columnTags;
    std::set<std::string> verifiedTags;
    std::set<std::string> manualTags;
    std::set<std::string> columnIndelTags;
    std::string indelHetTag;
    int ranks[5];                   // lowest scores of ranks 1 to 5

    // ---- Copies made by SetUpPaths ----
    int rankIndex;                  // 0: ranking off
    bool updateFiles;
    int verbosity;

    // ---- Scratch texts of the tag writers ----
    String tagContig;
    String tagType;
    String tagDate;
    String tagComment;

    std::string dateText;           // the report's time line

};

}  // namespace Tervalion
