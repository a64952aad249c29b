// Rewriting a read's PHD file with the program's tags (genotypes at SNP
// sites, indel calls, column-indel tags, dataNeeded over the parts outside
// the quality clip), and releasing a read's per-base data once the site walk
// has passed it.
//
// The old file is copied without the program's own tags from an earlier run,
// so a file never grows from run to run; tags of other programs stay where
// they are. The new text replaces the old file only when it is complete.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <iostream>
#include <stdexcept>
#include <string>

#include "AnalysisRun.h"
#include "Contig.h"
#include "ContigPrefetch.h"
#include "FileRewrite.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "ReplacementFile.h"
#include "Sequence.h"

namespace Tervalion {

namespace {

// Block size of the replacement file's buffer.
constexpr int kWriteBuffer = 65536;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether word number index (from 0) of line, words separated by white
// space, is exactly word.
bool WordIs(const String& line, int index, const char* word)
{
    int i = 0;
    for (;;) {
        while (i < line.length && IsBlank(line.data[i]))
            ++i;
        if (i == line.length)
            return false;
        int end = i;
        while (end < line.length && !IsBlank(line.data[end]))
            ++end;
        if (index == 0) {
            int j = 0;
            while (word[j] != '\0' && i + j < end && line.data[i + j] == word[j])
                ++j;
            return word[j] == '\0' && i + j == end;
        }
        --index;
        i = end;
    }
}

bool HasWord(const String& line)
{
    for (int i = 0; i < line.length; ++i) {
        if (!IsBlank(line.data[i]))
            return true;
    }
    return false;
}

// text becomes word followed by the letters a and b.
void AssignWithLetters(String& text, const char* word, char a, char b)
{
    text = word;
    text.Append(a);
    text.Append(b);
}

// Sets the run's tag type and comment for a read's genotype call at a SNP
// site; false for a call type that gets no tag.
bool SetSnpTag(AnalysisRun& run, const Sequence& read, int callType, char b1, char b2)
{
    String& type = run.tagType;
    String& comment = run.tagComment;
    comment.Clear();
    switch (callType) {
    case 0:
        AssignWithLetters(type, "homozygote", b1, b1);
        return true;
    case 1:
        AssignWithLetters(type, "homozygote", b2, b2);
        comment = "minor allele";
        return true;
    case 2:
        if (run.tagStyle.data[0] == 'r') {
            type = "terValionRank";
            type.Append(run.GetRankOfScore(read.GetCallScore(), true));
            AssignWithLetters(comment, "genotype ", b1, b2);
        } else {
            AssignWithLetters(type, "heterozygote", b1, b2);
            comment.Append(run.GetRankOfScore(read.GetCallScore(), false));
        }
        return true;
    case 4:
        type = "changedGenotype";
        AssignWithLetters(comment, "homozygote", b1, b1);
        return true;
    case 5:
        type = "changedGenotype";
        AssignWithLetters(comment, "homozygote", b2, b2);
        comment.Append("  minor allele");
        return true;
    default:
        // No caller stores type 3 (or any other); it would otherwise carry the
        // type and comment of whatever tag came before.
        return false;
    }
}

// Sets the run's tag type and comment for a read's genotype at an indel
// locus; false for the code of a read without a called base there.
bool SetIndelTag(AnalysisRun& run, const ReadIndelGenotype& call)
{
    String& type = run.tagType;
    String& comment = run.tagComment;
    comment.Clear();
    const char* mark = nullptr;
    switch (call.code) {
    case 'X':
        return false;
    case 'H':
        type = "heterozygoteIndel";
        mark = " +- Score: ";
        break;
    case 'L':
        type = "homozygoteIndel";
        mark = " ++ Score: ";
        break;
    case 'S':
        type = "homozygoteIndel";
        mark = " -- Score: ";
        break;
    case 'x':
        type = "heterozygoteIndel";
        comment.Append(call.posn);
        return true;
    case 'w':
        type = "homozygoteIndel";
        comment.Append(call.posn);
        return true;
    default:
        type = "NN";
        return true;
    }
    comment.Append(call.posn);
    comment.Append(mark);
    comment.Append(call.score);
    comment.Append(" Length: ");
    comment.Append(call.length);
    return true;
}

// The tags of a usable read, in their order: SNP sites, indel loci,
// column-indel tags, then dataNeeded before and after the clip.
void WriteUsableReadTags(AnalysisRun& run, Contig& contig, Sequence& read, FileWriter& out)
{
    auto site = contig.snpSites.lower_bound(read.alignedStart);
    const auto sitesEnd =
        contig.snpSites.upper_bound(static_cast<int>(std::min(read.AlignedEnd(), static_cast<long long>(INT_MAX))));
    for (; site != sitesEnd; ++site) {
        if (!read.HasUsableBaseAt(site->first))
            continue;
        char b1 = 'N';
        char b2 = 'N';
        read.GetCalledBases(b1, b2);
        const int p = read.GetCurrentReadPosition();
        if (SetSnpTag(run, read, read.callType[read.currentIndex], b1, b2))
            run.WritePhdTag(out, p, p);
    }

    const String name(read.name);
    for (const auto& locus : contig.readIndelGenotypes) {
        const auto call = locus.second.find(name);
        if (call == locus.second.end())
            continue;
        if (SetIndelTag(run, call->second))
            run.WritePhdTag(out, call->second.readPosition, call->second.readPosition);
    }

    run.tagComment.Clear();
    for (const auto& tag : contig.columnIndelSites) {
        if (!read.HasUsableBaseAt(tag.second.position))
            continue;
        run.tagType = tag.second.tagType;
        const int p = read.GetCurrentReadPosition();
        run.WritePhdTag(out, p, p);
    }

    run.tagType = "dataNeeded";
    run.tagComment.Clear();
    const int start = read.GetClipStart();
    if (start - 1 > 1)
        run.WritePhdTag(out, 1, start - 1);
    const int end = read.GetClipEnd() + 1;
    if (end > 1 && end <= read.length && !read.indelGenotyped)
        run.WritePhdTag(out, end, read.length);
}

}  // namespace

void AnalysisRun::WritePhdTag(FileWriter& out, long first, long last)
{
    out.Write("\nBEGIN_TAG\nTYPE: ");
    out.Write(tagType);
    out.Write("\nSOURCE: terValion\nUNPADDED_READ_POS: ");
    out.Write(std::to_string(first).c_str());
    out.Write(' ');
    out.Write(std::to_string(last).c_str());
    out.Write(tagDate);
    if (tagComment.HasNonBlank()) {
        out.Write("\nBEGIN_COMMENT\n");
        out.Write(tagComment);
        out.Write("\nEND_COMMENT");
    }
    out.Write("\nEND_TAG\n");
}

void AnalysisRun::CopyPhdWithoutOwnTags(FileReader& in, FileWriter& out)
{
    // Everything up to and including the END_DNA line, unchanged.
    bool dnaEnded = false;
    while (!dnaEnded && in.ReadLine(line)) {
        out.Write(line);
        out.NewLine();
        dnaEnded = WordIs(line, 0, "END_DNA");
    }
    if (!dnaEnded)
        return;

    // Then every line but END_SEQUENCE lines and the program's own tag
    // blocks; a run of blank lines before a kept line or block becomes one.
    // A block ends at its END_TAG line or, without one, before the next
    // BEGIN_TAG or END_SEQUENCE line: so a foreign tag that never closes
    // stays whole, and the tags after it stay tags of their own.
    bool blank = false;
    bool held = false;          // line holds the next line already
    String block;
    String blanks;              // blank lines inside a block, kept once a line follows them
    while (held || in.ReadLine(line)) {
        held = false;
        if (!HasWord(line)) {
            blank = true;
            continue;
        }
        if (WordIs(line, 0, "END_SEQUENCE"))
            continue;
        if (WordIs(line, 0, "BEGIN_TAG")) {
            block = line;
            block.Append('\n');
            blanks.Clear();
            bool own = false;
            while (in.ReadLine(line)) {
                if (WordIs(line, 0, "BEGIN_TAG") || WordIs(line, 0, "END_SEQUENCE")) {
                    held = true;
                    break;
                }
                if (!HasWord(line)) {
                    blanks.Append(line);
                    blanks.Append('\n');
                    continue;
                }
                block.Append(blanks);
                blanks.Clear();
                block.Append(line);
                block.Append('\n');
                if (WordIs(line, 0, "SOURCE:") && WordIs(line, 1, "terValion"))
                    own = true;
                if (WordIs(line, 0, "END_TAG"))
                    break;
            }
            if (!own) {
                if (blank)
                    out.NewLine();
                blank = false;
                out.Write(block);
            }
            // Blank lines after the last line of a block that never closed
            // stand before what follows it.
            if (blanks.length > 0)
                blank = true;
            continue;
        }
        if (blank)
            out.NewLine();
        blank = false;
        out.Write(line);
        out.NewLine();
    }
}

void AnalysisRun::UpdatePhdFile(Contig& contig, Sequence& read)
{
    if (!options->updateFiles)
        return;
    // The loader said why it refused the read's file; it is not the read's to change.
    if (read.filesRejected)
        return;
    if (!read.phdLoaded) {
        std::cerr << "Warning: no PHD file was read for " << read.name << " - its tags are not written.\n";
        return;
    }
    tagDate = startTime.Format("\nDATE: %M/%D/%y %h:%m:%s");

    const String path = phdDir + read.phdFile;
    if (!reader.Open(path)) {
        const int reason = errno;
        std::cerr << "Could not open file `" << path << "' for reading\n";
        throw std::runtime_error(std::string("PHD file ") + path.data + " not rewritten: " + SystemReason(reason));
    }
    ReplacementFile out(kWriteBuffer);
    if (!out.Begin(path)) {
        reader.Close();
        std::cerr << "Could not open file `" << out.Temporary() << "' for writing\n";
        throw std::runtime_error(std::string("PHD file ") + path.data + " not rewritten: " +
                                 SystemReason(out.Error()));
    }
    if (options->verbosity > 1)
        std::cerr << "    Updating the file " << path << '\n';

    CopyPhdWithoutOwnTags(reader, out);
    // Closing keeps the reader's note of a read error.
    reader.Close();
    CheckRead(reader, path, "PHD");

    if (read.usable) {
        WriteUsableReadTags(*this, contig, read, out);
    } else {
        tagType = "dataNeeded";
        tagComment.Clear();
        WritePhdTag(out, 1, read.length);
    }
    out.Write("\nEND_SEQUENCE\n");
    const String temporary = out.Temporary();
    CheckBackupCommit(out.CommitWithBackup(options->keepBackup), out, temporary, "PHD", "can not");
    ++rewritten.phdFiles;
}

void Sequence::UpdatePhdFile()
{
    run->UpdatePhdFile(*contig, *this);
}

void Sequence::ReleaseBaseData()
{
    if (options->updateFiles && !options->indelOn) {
        if (contig != nullptr && contig->deferredPhdRewrites != nullptr) {
            // Rewritten later by the driver, from the calls kept till then.
            contig->deferredPhdRewrites->emplace_back(static_cast<long long>(contig->Log().tellp()), this);
        } else {
            UpdatePhdFile();
            callType.Reset(0, 1);
            callScore.Reset(0, 1);
        }
    }
    if (run != nullptr && run->prefetch != nullptr)
        run->prefetch->Recycle(*this);
    for (OffsetArray<int>* array : ReleasedIntArrays())
        array->Reset(0, 1);
    for (OffsetArray<float>* array : ReleasedFloatArrays())
        array->Reset(0, 1);
    phdBase.reset();
    phdQuality.reset();
    rawSecondBase.reset();
}

void Contig::UpdateSequences(bool showProgress)
{
    if (empty())
        return;
    std::cerr << "  Updating information for " << consensus.name << '\n';
    ProgressMeter meter(static_cast<int>(size()));
    if (showProgress)
        meter.Start();
    for (Sequence* read : *this) {
        if (showProgress)
            meter.Step();
        read->UpdatePhdFile();
    }
}

}  // namespace Tervalion
