// The ACE tag write-back: at the end of a run the ACE file is rewritten
// without the program's CT blocks of earlier runs, and a block for every
// called SNP site, microsatellite and indel site of the analysed contigs is
// appended. Also the ACE copy that tag clearing shares.
//
// The new text goes to a fresh temporary file beside the ACE file and takes
// its place by one rename once it is complete, so the ACE file is never lost
// or left half written.
#include <cerrno>
#include <iostream>
#include <string>

#include "AnalysisRun.h"
#include "ContigSummary.h"
#include "FileRewrite.h"
#include "WordText.h"

namespace Tervalion {

namespace {

// Whether the line closes a CT block: } alone once trailing white space (a
// carriage return among it) is cut.
bool IsClosingLine(const String& line)
{
    int length = line.length;
    while (length > 0 && WordText::IsBlank(line.data[length - 1]))
        --length;
    return length == 1 && line.data[0] == '}';
}

// Whether the header line of a CT block marks one of the program's blocks.
bool IsOwnHeader(const String& header, bool byThirdWord)
{
    if (!byThirdWord)
        return header.Contains(" terValion ");
    StringScanner words(header);
    String word;
    if (!words.SkipWords(2) || !words.NextWord(word))
        return false;
    word.ToUpper();
    return std::string(word.data) == "TERVALION";
}

}  // namespace

void AnalysisRun::WriteAceTag(int start, int end)
{
    writer.Write("\nCT{\n");
    writer.Write(tagContig);
    writer.Write(tagType);
    writer.Write(" terValion ");
    writer.WriteWord(start);
    writer.Write(end);
    writer.Write(tagDate);
    if (tagComment.HasNonBlank()) {
        writer.Write("\nCOMMENT{\n");
        writer.Write(tagComment);
        writer.Write("\nC}");
    }
    writer.Write("\n}\n");
}

void AnalysisRun::CopyAceWithoutOwnBlocks(OwnBlockRule rule, std::vector<String>* phdNames, bool writing)
{
    const String path(aceFile);
    // The file the index pass read, whatever stands under its name now.
    if (!BeginRewrite(reader, writer, path, "ACE", &aceInput)) {
        const int reason = errno;
        std::cerr << "ERROR: can not open the ACE file " << path << '\n';
        SayStaysAsItWas(path, "ACE", reason);
        throw 1;
    }
    // The user's assembly is on the disk before it replaces the old one.
    writer.SetDurable(true);
    // A check needs only to know that the temporary file can be made.
    if (!writing)
        writer.Discard();
    const bool clearing = rule == OwnBlockRule::kClearing;
    String header;
    // Blank lines not written yet: the write-back leaves them out at the end.
    String blankLines;
    bool afterOwnBlock = false;
    auto copy = [&](const String& text) {
        if (!writing)
            return;
        writer.Write(blankLines);
        blankLines.Clear();
        writer.WriteLine(text);
    };
    while (reader.ReadLine(line)) {
        // The empty line that separates an own block from what follows goes with it.
        if (afterOwnBlock) {
            afterOwnBlock = false;
            if (line.length == 0)
                continue;
        }
        if (line.StartsWith("CT{")) {
            const int opening = reader.GetLineNumber();
            if (!reader.ReadLine(header)) {
                copy(line);
                break;
            }
            if (IsOwnHeader(header, clearing)) {
                bool closed = false;
                while (!closed && reader.ReadLine(line))
                    closed = IsClosingLine(line);
                if (!closed) {
                    CheckRead(reader, path, "ACE");
                    ReportUnclosed(path, "ACE", "tag block", opening);
                    throw 1;
                }
                afterOwnBlock = true;
                continue;
            }
            copy(String("CT{"));
            copy(header);
            continue;
        }
        if (!clearing && writing && !line.HasNonBlank()) {
            blankLines.Append(line);
            blankLines.Append('\n');
            continue;
        }
        copy(line);
        const char* name;
        if (phdNames != nullptr && WordText::IsDsLine(line.data, name) && name != nullptr)
            phdNames->emplace_back(String(std::string(name, WordText::WordEnd(name))));
    }
    CheckRead(reader, path, "ACE");
    reader.Close();
}

void AnalysisRun::CheckAceFileRewritable()
{
    if (!updateFiles)
        return;
    // The whole copy without writing it: every own block closes, and a
    // temporary file can be made beside the ACE file.
    RewriteScope scope(reader, writer);
    CopyAceWithoutOwnBlocks(OwnBlockRule::kWriteBack, nullptr, false);
}

void AnalysisRun::UpdateAceFile(const std::vector<ContigSummary>& summaries)
{
    if (!updateFiles) {
        std::cerr << "Not updating the ACE file.\n";
        return;
    }
    const String path(aceFile);
    std::cerr << "Updating the ACE file " << path << '\n';
    tagDate = startTime.Format(" %y%M%D:%h%m%s");
    const bool polymorphismType = tagStyle.length > 0 && tagStyle.data[0] == 'p';

    RewriteScope scope(reader, writer);
    CopyAceWithoutOwnBlocks(OwnBlockRule::kWriteBack, nullptr);

    for (const ContigSummary& summary : summaries) {
        tagContig = summary.contigName;
        tagType = polymorphismType ? " polymorphism" : " terValionRank ";
        for (const auto& entry : summary.snpSites) {
            const SnpSite& site = entry.second;
            if (!site.called)
                continue;
            const int score = site.ScorePercent();
            if (!polymorphismType)
                tagType.SetChar(static_cast<char>('0' + GetRankOfScore(score, true)), tagType.length - 1);
            tagComment = GetRankOfScore(score, false);
            WriteAceTag(site.position + 1, site.position + 1);
        }
        tagType = " repeat";
        for (const auto& entry : summary.microsatellites) {
            const RepeatSite& repeat = entry.second;
            tagComment = repeat.count;
            tagComment.Append("-mer");
            WriteAceTag(repeat.position + 1, repeat.end);
        }
        tagType = " indelSite";
        for (const IndelSite& site : summary.indelSites) {
            tagComment = site.posn;
            tagComment.Append(" Score: ");
            tagComment.Append(site.score);
            tagComment.Append(" Length: ");
            tagComment.Append(site.indelLen);
            WriteAceTag(site.alignedPosn + 1, site.alignedPosn + 1);
        }
    }

    FinishRewrite(writer, path, "ACE");
    const String temporary = writer.Temporary();
    CheckBackupCommit(writer.CommitWithBackup(options->keepBackup), writer, temporary, "ACE", "cannot");
    rewritten.aceFile = true;
}

}  // namespace Tervalion
