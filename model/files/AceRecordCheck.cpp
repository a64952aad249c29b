#include "AceRecordCheck.h"

#include "AssemblyReads.h"
#include "ParseError.h"
#include "WordText.h"

namespace Tervalion {

namespace {

// The records whose first line ends a read's bases without a QA line: the
// bases of a read whose QA line is missing would otherwise run on into them.
bool EndsBases(const char* first)
{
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
    WordText::WordCursor words(first);
    if (!words.Skip(skip))
        return -1;
    const char* word = words.Next();
    if (word == nullptr)
        return -1;
    bool found = false;
    const int count = WordText::LeadingInt(word, found);
    return found && count >= 0 ? count : -1;
}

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
            if (reads != nullptr && name != nullptr)
                reads->AddPhdFile(std::string(name, WordText::WordEnd(name)), readName, readLine);
            return;
        }
        break;
    case Place::kRecords:
        break;
    }
    if (WordText::WordIs(first, "CO")) {
        EndContig(lineNo);
        StartContig(first, lineNo);
    } else if (WordText::WordIs(first, "RD")) {
        StartRead(first, lineNo);
    } else if (WordText::WordIs(first, "BS")) {
        ++heldSegments;
    }
}

void AceRecordCheck::End(int lastLine)
{
    if (place == Place::kBases)
        NoQaLine(lastLine);
    EndContig(lastLine);
}

void AceRecordCheck::StartContig(const char* first, int lineNo)
{
    inContig = true;
    contigName = WordAt(first, 1);
    contigLine = lineNo;
    // CO name bases reads segments orientation
    declaredReads = DeclaredCount(first, 3);
    declaredSegments = DeclaredCount(first, 4);
    heldReads = 0;
    heldSegments = 0;
}

void AceRecordCheck::EndContig(int lineNo)
{
    if (!inContig)
        return;
    inContig = false;
    const bool readsShort = heldReads < declaredReads;
    const bool segmentsShort = heldSegments < declaredSegments;
    if (!readsShort && !segmentsShort)
        return;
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

void AceRecordCheck::StartRead(const char* first, int lineNo)
{
    ++heldReads;
    readName = WordAt(first, 1);
    if (readName.empty())
        throw ParseError(fileName, lineNo, "invalid `RD' line");
    readLine = lineNo;
    // RD name paddedBases infoItems tags
    declaredBases = DeclaredCount(first, 2);
    heldBases = 0;
    place = Place::kBases;
    if (reads != nullptr)
        reads->AddRead(readName);
}

void AceRecordCheck::CountBases(const char* first, int lineNo)
{
    if (WordText::WordIs(first, "QA")) {
        place = Place::kAfterQa;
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
    throw ParseError(fileName, lineNo,
                     "read `" + readName + "' (RD line " + std::to_string(readLine) + ") has no QA line");
}

}  // namespace Tervalion
