// Tag clearing (-clear): the program's own CT blocks leave the ACE file and
// its own tags leave the PHD file of every read the ACE file names. Each file
// is replaced whole by its cleared text, with mode 0660 and no ".bak" copy.
// A PHD file that the analysis would refuse to read as its read's is left as
// it is, with a warning: no regular file or beyond the size limit, cut
// before its END_DNA line, named by two reads, or with a BEGIN_SEQUENCE
// line that names another read of the assembly.
#include <cerrno>
#include <iostream>
#include <vector>

#include "AnalysisRun.h"
#include "AssemblyReads.h"
#include "Directory.h"
#include "FileRewrite.h"

namespace Tervalion {

namespace {

// The mode of every cleared file: read and write for owner and group.
constexpr unsigned int kClearedMode = 0660;

// Puts the cleared text in place of the file at path with kClearedMode; a
// file that cannot be replaced stays as it was, and the integer 1 is thrown.
void CommitCleared(ReplacementFile& writer, const String& path, const char* kind)
{
    FinishRewrite(writer, path, kind);
    if (writer.CommitWithMode(kClearedMode))
        return;
    std::cerr << "ERROR: can not rename file " << path << '\n';
    SayStaysAsItWas(path, kind, writer.Error());
    throw 1;
}

// Whether a line ends the tag before it without being part of it: a tag
// that never reaches its END_TAG line ends at the next tag or END_SEQUENCE.
bool EndsTagBefore(const String& line)
{
    return line.StartsWith("BEGIN_TAG") || line.StartsWith("END_SEQUENCE");
}

// Copies the part of a PHD file after its END_DNA line from in to out
// without the program's own tags and END_SEQUENCE lines: every other tag
// after one empty line, other lines with each run of blank lines before them
// cut to one, then an empty line and END_SEQUENCE. A tag is the program's own
// when its second line after BEGIN_TAG begins "SOURCE: terValion"; any tag
// ends at its first line that begins with END_TAG, or before the next line
// that begins with BEGIN_TAG or END_SEQUENCE (blank lines at its end then
// stand before what follows). Returns 0, or the line of the BEGIN_TAG of an
// own tag that the file ends inside.
int CopyOthersTags(FileReader& in, FileWriter& out, String& line)
{
    String head[2];     // the TYPE and SOURCE lines of a tag
    String blanks;      // blank lines inside a tag, written once a line follows them
    bool blank = false;
    bool held = false;  // line holds the next line already
    while (held || in.ReadLine(line)) {
        held = false;
        if (!line.HasNonBlank()) {
            blank = true;
            continue;
        }
        if (line.StartsWith("END_SEQUENCE")) {
            blank = false;
            continue;
        }
        if (!line.StartsWith("BEGIN_TAG")) {
            if (blank)
                out.NewLine();
            blank = false;
            out.WriteLine(line);
            continue;
        }
        blank = false;
        const int opening = in.GetLineNumber();
        int got = 0;
        bool ended = false;
        while (!ended && !held && got < 2 && in.ReadLine(head[got])) {
            if (EndsTagBefore(head[got])) {
                line = head[got];
                held = true;
            } else {
                ended = head[got++].StartsWith("END_TAG");
            }
        }
        if (got == 2 && !ended && head[1].StartsWith("SOURCE: terValion")) {
            while (!ended && in.ReadLine(line)) {
                held = EndsTagBefore(line);
                ended = held || line.StartsWith("END_TAG");
            }
            if (!ended)
                return opening;
            continue;
        }
        out.Write("\nBEGIN_TAG\n");
        blanks.Clear();
        const auto copy = [&out, &blanks](const String& text) {
            if (!text.HasNonBlank()) {
                blanks.Append(text);
                blanks.Append('\n');
                return;
            }
            out.Write(blanks);
            blanks.Clear();
            out.WriteLine(text);
        };
        for (int i = 0; i < got; ++i)
            copy(head[i]);
        while (!ended && !held && in.ReadLine(line)) {
            held = EndsTagBefore(line);
            if (!held) {
                copy(line);
                ended = line.StartsWith("END_TAG");
            }
        }
        // Blank lines at the end of a tag that never closed stand before what follows.
        blank = blanks.length > 0;
    }
    out.Write("\nEND_SEQUENCE\n");
    return 0;
}

// Says that the PHD file at path is not cleared, and why.
void NotCleared(const std::string* read, const String& path, const std::string& reason)
{
    std::cerr << "Warning: ";
    if (read != nullptr)
        std::cerr << "read " << *read << ": ";
    std::cerr << "PHD file " << path << " " << reason << " - not cleared.\n";
}

// Whether the PHD file name at path may be opened to be cleared as its
// read's file: a file of one read (as far as the assembly's reads are
// listed) within the size limit; otherwise says why not. A FIFO, device or
// socket counts as a file that cannot be opened, which the caller reports;
// it is never opened, so it cannot block. (A folder fails to open.)
bool MayOpen(const AssemblyReads& assembly, const String& name, const String& path, bool& openable)
{
    openable = true;
    const std::string phdName(name.data, static_cast<std::size_t>(name.length));
    const std::string* read = assembly.ReaderOf(phdName);
    if (read != nullptr) {
        if (const std::string shared = assembly.SharedReason(phdName, *read); !shared.empty()) {
            NotCleared(read, path, shared);
            return false;
        }
    }
    long long size = 0;
    switch (Directory::GetFileKind(path, size)) {
    case Directory::FileKind::kOther:
        openable = false;
        return false;
    case Directory::FileKind::kRegular:
        if (size > AssemblyReads::maxPhdFileBytes) {
            NotCleared(read, path, "is larger than " + std::to_string(AssemblyReads::maxPhdFileBytes >> 20) + " MiB");
            return false;
        }
        break;
    case Directory::FileKind::kFolder:
    case Directory::FileKind::kMissing:
        break;
    }
    return true;
}

}  // namespace

void AnalysisRun::ClearOwnTags()
{
    std::cerr << "Clearing Tervalion tags\n" << '\n';
    const String path(aceFile);
    std::vector<String> phdNames;
    {
        RewriteScope scope(reader, writer);
        CopyAceWithoutOwnBlocks(OwnBlockRule::kClearing, &phdNames);
        CommitCleared(writer, path, "ACE");
        rewritten.aceFile = true;
    }

    progress.SetTotal(static_cast<int>(phdNames.size()));
    progress.Start();
    bool allCleared = true;
    for (const String& name : phdNames) {
        progress.Step();
        if (!ClearPhdFile(name))
            allCleared = false;
    }
    if (!allCleared)
        throw 1;
}

bool AnalysisRun::ClearPhdFile(const String& name)
{
    const String path = phdDir + name;
    RewriteScope scope(reader, writer);
    const bool plain = Directory::IsPlainFileName(name);
    bool openable = plain;
    if (openable && !MayOpen(assemblyReads, name, path, openable) && openable)
        return true;
    if (!openable || !BeginRewrite(reader, writer, path, "PHD")) {
        const int reason = errno;
        std::cerr << "ERROR: can not open the PHD file " << path << '\n';
        // A FIFO, device or socket is refused before it is opened: there is
        // no system reason to give.
        if (plain && !openable)
            std::cerr << "ERROR: the PHD file " << path << " stays as it was: it is not a regular file\n";
        else if (plain)
            SayStaysAsItWas(path, "PHD", reason);
        return false;
    }
    // Everything up to and including the END_DNA line, unchanged; of the
    // header only the read's name on the BEGIN_SEQUENCE line counts.
    const std::string* read = assemblyReads.ReaderOf(std::string(name.data, static_cast<std::size_t>(name.length)));
    String named;
    bool dnaEnded = false;
    while (!dnaEnded && reader.ReadLine(line)) {
        writer.WriteLine(line);
        if (named.length == 0 && line.StartsWith("BEGIN_SEQUENCE")) {
            scanner.Rewind();
            if (!scanner.SkipWords(1) || !scanner.NextWord(named))
                named.Clear();
        }
        dnaEnded = line.StartsWith("END_DNA");
    }
    CheckRead(reader, path, "PHD");
    // Cleared again and again, such a file would grow by an END_SEQUENCE line each time.
    if (!dnaEnded) {
        NotCleared(read, path, "has no END_DNA line");
        return true;
    }
    if (read != nullptr && named.length > 0 && *read != named.data && assemblyReads.Holds(named.data)) {
        NotCleared(read, path, std::string("belongs to read ") + named.data + " of the assembly");
        return true;
    }
    const int unclosed = CopyOthersTags(reader, writer, line);
    CheckRead(reader, path, "PHD");
    if (unclosed != 0) {
        ReportUnclosed(path, "PHD", "tag", unclosed);
        return false;
    }
    reader.Close();
    CommitCleared(writer, path, "PHD");
    ++rewritten.phdFiles;
    return true;
}

}  // namespace Tervalion
