// AceFileReader: construction, the index pass and its list of CT blocks.
#include "AceFileReader.h"

#include <iostream>

#include "AceRecordCheck.h"
#include "AnalysisRun.h"
#include "FileReader.h"
#include "InputFile.h"
#include "ParseError.h"
#include "String.h"
#include "StringScanner.h"
#include "WordText.h"

namespace Tervalion {

namespace {

// Follows the lines of the file as a contig pass reads them once past its
// contig, where only CT blocks count, and lists the blocks it meets.
class TagBlockLister {
public:
    TagBlockLister(AceFileReader::TagBlockList& list, const String& line) : list(list), scanner(line), word(256)
    {
        list = AceFileReader::TagBlockList();
    }

    // The line just read (first: its first word), which began at offset
    // at, has number lineNo and ends where the next line begins.
    void Line(const char* first, long long at, int lineNo, long long next)
    {
        switch (state) {
        case State::kOutside:
            if (WordText::WordIs(first, "CT{")) {
                open = AceFileReader::TagBlock{at, lineNo, 0};
                state = State::kHeader;
            }
            break;
        case State::kHeader:
            scanner.Rewind();
            if (!AceFileReader::ReadTagHeader(scanner, word, header)) {
                // A pass meeting this block fails there: it has to read it itself.
                state = State::kFaulty;
                break;
            }
            state = State::kAfterHeader;
            break;
        case State::kAfterHeader:
            // Consumed whatever it holds; a comment may follow.
            if (WordText::WordIs(first, "COMMENT{"))
                state = State::kComment;
            else
                Close(next);
            break;
        case State::kComment:
            if (WordText::WordIs(first, "C}"))
                Close(next);
            break;
        case State::kFaulty:
            break;
        }
    }

    // At the end of the file, which lies at end.
    void End(long long end)
    {
        // A comment may run to the end of the file; a header or the line
        // after it may not.
        if (state == State::kComment)
            Close(end);
        list.complete = state == State::kOutside;
        if (!list.complete)
            list = AceFileReader::TagBlockList();
    }

private:
    enum class State { kOutside, kHeader, kAfterHeader, kComment, kFaulty };

    void Close(long long next)
    {
        open.end = next;
        list.ofContig[header.contig].push_back(list.blocks.size());
        list.blocks.push_back(open);
        state = State::kOutside;
    }

    AceFileReader::TagBlockList& list;
    StringScanner scanner;
    String word;
    State state = State::kOutside;
    AceFileReader::TagBlock open{0, 0, 0};
    AceFileReader::TagHeader header;
};

}  // namespace

AceFileReader::AceFileReader(const std::string& fileName, const Options* options, AnalysisRun* run,
                             const StringPredicate* selector)
    : fileName(fileName), options(options), run(run), selector(selector)
{
}

std::vector<ContigIndexEntry> AceFileReader::ReadContigIndex()
{
    tagBlocks = TagBlockList();
    // The run keeps the file this pass opens for every pass after it.
    InputFile own;
    InputFile& input = run != nullptr ? run->aceInput : own;
    FileReader reader(blockSize);
    if (!input.Open(fileName.c_str()) || !reader.Open(input)) {
        std::cerr << "ERROR: can not open the ACE file " << fileName;
        throw 1;
    }
    std::cerr << "Reading the ACE file " << fileName << std::endl;

    String line(1024);
    String word(256);
    StringScanner scanner(line);
    int lineNo = 0;
    for (;;) {
        if (!reader.ReadLine(line))
            throw ParseError(fileName, lineNo, "unexpected EOF");
        ++lineNo;
        if (!line.HasNonBlank())
            continue;
        if (!WordText::FirstWordIs(line, "AS"))
            throw ParseError(fileName, lineNo, "expecting `AS' line");
        break;
    }

    // The whole file is checked, and its reads listed for the run, before
    // anything is read from it or written. The blocks go into a list of the
    // pass's own, which becomes the reader's only once the whole file is
    // indexed.
    AceRecordCheck check(fileName, run != nullptr ? &run->assemblyReads : nullptr);
    TagBlockList listed;
    TagBlockLister lister(listed, line);
    std::vector<ContigIndexEntry> index;
    for (;;) {
        const long long position = reader.Tell();
        if (!reader.ReadLine(line)) {
            check.End(lineNo);
            lister.End(position);
            tagBlocks = std::move(listed);
            return index;
        }
        ++lineNo;
        check.Line(line, lineNo);
        const char* first = WordText::SkipBlanks(line.data);
        lister.Line(first, position, lineNo, reader.Tell());
        if (WordText::WordIs(first, "AF")) {
            if (!index.empty())
                ++index.back().placements;
            continue;
        }
        if (!WordText::WordIs(first, "CO"))
            continue;
        scanner.Rewind();
        if (!scanner.SkipWords(1) || !scanner.NextWord(word))
            throw ParseError("", 0, "invalid `CO' line");
        ContigIndexEntry entry;
        entry.name.assign(word.data, static_cast<std::size_t>(word.length));
        entry.offset = position;
        entry.line = lineNo;
        index.push_back(std::move(entry));
    }
}

bool AceFileReader::ReadTagHeader(StringScanner& scanner, String& word, TagHeader& header)
{
    std::string* texts[] = {&header.contig, &header.type, &header.program};
    for (std::string* text : texts) {
        if (!scanner.NextWord(word))
            return false;
        text->assign(word.data, static_cast<std::size_t>(word.length));
    }
    bool startFound = false;
    bool endFound = false;
    header.start = scanner.NextWord(word) ? WordText::LeadingInt(word.data, startFound) : 0;
    header.end = scanner.NextWord(word) ? WordText::LeadingInt(word.data, endFound) : 0;
    return startFound && endFound;
}

}  // namespace Tervalion
