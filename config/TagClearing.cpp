// Tag clearing (-clear): the program's own CT blocks leave the ACE file and
// its own tags leave the PHD file of every read the ACE file names. Each file
// is replaced whole by its cleared text, with mode 0660 and no ".bak" copy.
#include <cerrno>
#include <iostream>
#include <vector>

#include "AnalysisRun.h"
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

// Copies the part of a PHD file after its END_DNA line from in to out
// without the program's own tags and END_SEQUENCE lines: every other tag
// after one empty line, other lines with each run of blank lines before them
// cut to one, then an empty line and END_SEQUENCE. A tag is the program's own
// when its second line after BEGIN_TAG begins "SOURCE: terValion"; any tag
// ends at its first line that begins with END_TAG. Returns 0, or the line of
// the BEGIN_TAG of an own tag that the file ends inside.
int CopyOthersTags(FileReader& in, FileWriter& out, String& line)
{
    String head[2];     // the TYPE and SOURCE lines of a tag
    bool blank = false;
    while (in.ReadLine(line)) {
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
        while (!ended && got < 2 && in.ReadLine(head[got]))
            ended = head[got++].StartsWith("END_TAG");
        if (got == 2 && !ended && head[1].StartsWith("SOURCE: terValion")) {
            while (!ended && in.ReadLine(line))
                ended = line.StartsWith("END_TAG");
            if (!ended)
                return opening;
            continue;
        }
        out.Write("\nBEGIN_TAG\n");
        for (int i = 0; i < got; ++i)
            out.WriteLine(head[i]);
        while (!ended && in.ReadLine(line)) {
            out.WriteLine(line);
            ended = line.StartsWith("END_TAG");
        }
    }
    out.Write("\nEND_SEQUENCE\n");
    return 0;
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
    if (!Directory::IsPlainFileName(name) || !BeginRewrite(reader, writer, path, "PHD")) {
        const bool plain = Directory::IsPlainFileName(name);
        const int reason = errno;
        std::cerr << "ERROR: can not open the PHD file " << path << '\n';
        if (plain)
            SayStaysAsItWas(path, "PHD", reason);
        return false;
    }
    // Everything up to and including the END_DNA line, unchanged.
    bool dnaEnded = false;
    while (!dnaEnded && reader.ReadLine(line)) {
        writer.WriteLine(line);
        dnaEnded = line.StartsWith("END_DNA");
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
