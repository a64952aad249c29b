/*
 * Takes the ACE file one line at a time, with place deciding how the next line is read: as
 * consensus, read bases, the line after a QA line, or a record. Lines must arrive in file order
 * and End must follow the last one, because a contig's read and segment counts and its AF/RD
 * pairing are judged when the next CO line or End reaches EndContig. Consensus and base counts are
 * judged sooner, at the blank line or QA line that closes them. The first failed check throws.
 */
#include "AceRecordCheck.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "AssemblyReads.h"
#include "ParseError.h"
#include "WordText.h"

namespace Tervalion {

namespace {

// The records whose first line ends a read's bases without a QA line: the
// bases of a read whose QA line is missing would otherwise run on into them.
bool EndsBases(const char* first)
{
    // QA is absent because CountBases tests for it before asking here.
    static const char* const keywords[] = {"AF", "RD", "CO", "BS", "BQ", "DS", "CT{", "RT{", "WA{"};
    for (const char* keyword : keywords) {
        if (WordText::WordIs(first, keyword))
            return true;
    }
    return false;
}

// The count in the word after skip words of the line, or -1 when it gives none.
int DeclaredCount(const char* first, int skip)
{
    // With the line "CO c1 900 12 30", skip 2 passes over CO and c1 and gives 900.
    WordText::WordCursor words(first);
    if (!words.Skip(skip))
        return -1;
    const char* word = words.Next();
    if (word == nullptr)
        return -1;
    bool found = false;
    const int count = WordText::LeadingInt(word, found);
    // A written 0 is a real declaration and is checked; a negative number counts as no
    // declaration.
    return found && count >= 0 ? count : -1;
}

// A missing word gives an empty string, which StartRead turns into an error.
std::string WordAt(const char* first, int skip)
{
    WordText::WordCursor words(first);
    words.Skip(skip);
    const char* word = words.Next();
    return word == nullptr ? std::string() : std::string(word, WordText::WordEnd(word));
}

std::string Plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

AceRecordCheck::AceRecordCheck(const std::string& fileName, AssemblyReads* reads) : fileName(fileName), reads(reads)
{
    if (reads != nullptr)
        reads->Start();
}

void AceRecordCheck::Line(const String& line, int lineNo)
{
    const char* first = WordText::SkipBlanks(line.data);
    // This comes before the blank-line test below because a blank line has a meaning here: it
    // closes the consensus.
    if (place == Place::kConsensus) {
        // The contig pass joins every line up to the first blank one into the consensus.
        if (*first != '\0') {
            CountConsensus(first);
            return;
        }
        EndConsensus();
        return;
    }
    // Elsewhere blank lines change nothing: they do not end a read's bases, and a DS line may
    // still follow its QA line after one.
    if (*first == '\0')
        return;
    switch (place) {
    case Place::kBases:
        CountBases(first, lineNo);
        return;
    case Place::kAfterQa:
        // The loader takes the PHD file's name from the first line after the QA line.
        place = Place::kRecords;
        if (const char* name = nullptr; WordText::IsDsLine(first, name)) {
            // A DS line that names no PHD file is still consumed, but lists nothing.
            if (reads != nullptr && name != nullptr)
                reads->AddPhdFile(std::string(name, WordText::WordEnd(name)), readName, readLine);
            return;
        }
        // Not a DS line, so it goes on to the record tests; an RD or CO line directly after QA
        // must still open its read or contig.
        break;
    case Place::kConsensus:
    case Place::kRecords:
        break;
    }
    if (WordText::WordIs(first, "CO")) {
        // The old contig is closed first, since StartContig overwrites the name, line and counts
        // that its checks and messages use.
        EndContig(lineNo);
        StartContig(first, lineNo);
    } else if (WordText::WordIs(first, "RD")) {
        StartRead(first, lineNo);
    } else if (WordText::WordIs(first, "AF")) {
        // A line without a name is the contig pass's to refuse.
        WordText::WordCursor words(first);
        words.Next();
        if (const char* name = words.Next()) {
            const std::size_t length = static_cast<std::size_t>(WordText::WordEnd(name) - name);
            NotePlacement(afLines, std::string_view(name, length), lineNo);
        }
    } else if (WordText::WordIs(first, "BS")) {
        ++heldSegments;
    }
}

void AceRecordCheck::End(int lastLine)
{
    // Tested before the contig's counts, so a file cut inside a read's bases is reported as a
    // missing QA line.
    if (place == Place::kBases)
        NoQaLine(lastLine);
    // The end of the file closes a consensus just as a blank line does.
    if (place == Place::kConsensus)
        EndConsensus();
    EndContig(lastLine);
}

void AceRecordCheck::StartContig(const char* first, int lineNo)
{
    inContig = true;
    contigName = WordAt(first, 1);
    contigLine = lineNo;
    // CO name bases reads segments orientation
    declaredConsensus = DeclaredCount(first, 2);
    declaredReads = DeclaredCount(first, 3);
    declaredSegments = DeclaredCount(first, 4);
    heldConsensus = 0;
    heldReads = 0;
    heldSegments = 0;
    place = Place::kConsensus;
}

// Counts characters other than blanks, so "ACG T" adds 4.
void AceRecordCheck::CountConsensus(const char* first)
{
    for (const char* p = first; *p != '\0'; ++p) {
        if (!WordText::IsBlank(*p))
            ++heldConsensus;
    }
}

void AceRecordCheck::EndConsensus()
{
    place = Place::kRecords;
    if (declaredConsensus >= 0 && heldConsensus != declaredConsensus) {
        throw ParseError(fileName, contigLine,
                         "the consensus of contig `" + contigName + "' holds " + std::to_string(heldConsensus) +
                             " bases where its CO line declares " + std::to_string(declaredConsensus));
    }
}

void AceRecordCheck::EndContig(int lineNo)
{
    // The reads placed before the first CO line are matched as well.
    const bool wasContig = inContig;
    // False at the first CO line, or at the end of a file without one: there are no declared
    // counts to check then.
    inContig = false;
    if (wasContig)
        CheckCounts(lineNo);
    MatchPlacements(wasContig);
}

void AceRecordCheck::CheckCounts(int lineNo) const
{
    // Unlike the consensus, only a shortfall fails; extra reads or segments pass. An undeclared
    // count is -1, which no held count is below.
    const bool readsShort = heldReads < declaredReads;
    const bool segmentsShort = heldSegments < declaredSegments;
    if (!readsShort && !segmentsShort)
        return;
    // With 10 of 12 reads and 28 of 30 segments, the text reads "ends after 10 and 28 of the 12
    // reads and 30 base segments".
    std::string held;
    std::string declared;
    if (readsShort) {
        held = std::to_string(heldReads);
        declared = Plural(declaredReads, "read", "reads");
    }
    if (segmentsShort) {
        held += (readsShort ? " and " : "") + std::to_string(heldSegments);
        declared += (readsShort ? " and " : "") + Plural(declaredSegments, "base segment", "base segments");
    }
    throw ParseError(fileName, lineNo,
                     "contig `" + contigName + "' ends after " + held + " of the " + declared +
                         " that its CO line (line " + std::to_string(contigLine) + ") declares");
}

void AceRecordCheck::NotePlacement(std::vector<Placement>& list, std::string_view name, int lineNo)
{
    // An offset stays valid when names grows and moves its storage, which a pointer would not. It
    // is taken before the append: after "r1", the name "r22" gets offset 2, length 3.
    list.push_back(Placement{names.size(), name.size(), lineNo});
    names.append(name);
}

void AceRecordCheck::MatchPlacements(bool inAContig)
{
    const std::string_view all(names);
    auto nameOf = [all](const Placement& placement) { return all.substr(placement.offset, placement.length); };
    // Assemblers mostly write the RD blocks in the order of the AF lines.
    bool inOrder = afLines.size() == rdBlocks.size();
    for (std::size_t i = 0; inOrder && i < afLines.size(); ++i)
        inOrder = nameOf(afLines[i]) == nameOf(rdBlocks[i]);
    // A different order alone is no error; FindUnmatched then returns without throwing.
    if (!inOrder)
        FindUnmatched(inAContig);
    // Names are matched within one contig, so the next one starts with empty lists.
    names.clear();
    afLines.clear();
    rdBlocks.clear();
}

void AceRecordCheck::FindUnmatched(bool inAContig)
{
    const std::string_view all(names);
    auto nameOf = [all](const Placement& placement) { return all.substr(placement.offset, placement.length); };
    auto byName = [&nameOf](const Placement& a, const Placement& b) {
        // The line breaks ties, so placements of one name stay in file order, which the choice of
        // the unpartnered line below relies on.
        return std::make_tuple(nameOf(a), a.line) < std::make_tuple(nameOf(b), b.line);
    };
    std::sort(afLines.begin(), afLines.end(), byName);
    std::sort(rdBlocks.begin(), rdBlocks.end(), byName);

    // Per name, the first AF line or RD block that has no partner; of
    // those, the one that stands first in the file is reported.
    int reportLine = 0;
    std::string reportName;
    std::size_t reportAf = 0;
    std::size_t reportRd = 0;
    std::size_t a = 0;
    std::size_t r = 0;
    while (a < afLines.size() || r < rdBlocks.size()) {
        // Walks both sorted lists together, taking the smaller name at their heads. If the AF list
        // is used up, the loop condition guarantees an RD block.
        std::string_view name = a < afLines.size() ? nameOf(afLines[a]) : nameOf(rdBlocks[r]);
        if (r < rdBlocks.size() && nameOf(rdBlocks[r]) < name)
            name = nameOf(rdBlocks[r]);
        const std::size_t afFirst = a;
        const std::size_t rdFirst = r;
        while (a < afLines.size() && nameOf(afLines[a]) == name)
            ++a;
        while (r < rdBlocks.size() && nameOf(rdBlocks[r]) == name)
            ++r;
        const std::size_t afCount = a - afFirst;
        const std::size_t rdCount = r - rdFirst;
        if (afCount == rdCount)
            continue;
        const int line = afCount > rdCount ? afLines[afFirst + rdCount].line : rdBlocks[rdFirst + afCount].line;
        // Zero means nothing found yet, as line numbers start at 1.
        if (reportLine == 0 || line < reportLine) {
            reportLine = line;
            reportName = std::string(name);
            reportAf = afCount;
            reportRd = rdCount;
        }
    }
    if (reportLine == 0)
        return;
    const std::string where = inAContig ? "in contig `" + contigName + "'" : "before the first contig";
    std::string message;
    if (reportRd == 0)
        message = "the AF line of `" + reportName + "' has no RD block " + where;
    else if (reportAf == 0)
        message = "the RD block of `" + reportName + "' has no AF line " + where;
    else
        message = "read `" + reportName + "' has " + Plural(static_cast<int>(reportAf), "AF line", "AF lines") +
                  " and " + Plural(static_cast<int>(reportRd), "RD block", "RD blocks") + " " + where;
    throw ParseError(fileName, reportLine, message);
}

void AceRecordCheck::StartRead(const char* first, int lineNo)
{
    // Reads before the first CO line are counted too, but StartContig resets the count.
    ++heldReads;
    readName = WordAt(first, 1);
    if (readName.empty())
        throw ParseError(fileName, lineNo, "invalid `RD' line");
    readLine = lineNo;
    // RD name paddedBases infoItems tags
    declaredBases = DeclaredCount(first, 2);
    heldBases = 0;
    place = Place::kBases;
    NotePlacement(rdBlocks, readName, lineNo);
    if (reads != nullptr)
        reads->AddRead(readName);
}

void AceRecordCheck::CountBases(const char* first, int lineNo)
{
    if (WordText::WordIs(first, "QA")) {
        place = Place::kAfterQa;
        // The count must match exactly, and the error carries the RD line's number, not the QA
        // line's.
        if (declaredBases >= 0 && heldBases != declaredBases) {
            throw ParseError(fileName, readLine,
                             "the RD block of `" + readName + "' holds " + std::to_string(heldBases) +
                                 " bases where its RD line declares " + std::to_string(declaredBases));
        }
        return;
    }
    if (EndsBases(first))
        NoQaLine(lineNo);
    // The loader joins the words of these lines into the read's padded bases.
    for (const char* p = first; *p != '\0'; ++p) {
        if (!WordText::IsBlank(*p))
            ++heldBases;
    }
}

void AceRecordCheck::NoQaLine(int lineNo) const
{
    // The error stands at the line where the bases broke off; the message adds the RD line where
    // the read began.
    throw ParseError(fileName, lineNo,
                     "read `" + readName + "' (RD line " + std::to_string(readLine) + ") has no QA line");
}

}  // namespace Tervalion
