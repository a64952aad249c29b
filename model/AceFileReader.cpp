// AceFileReader: construction and the index pass.
#include "AceFileReader.h"

#include <iostream>

#include "AceRecordCheck.h"
#include "AnalysisRun.h"
#include "FileReader.h"
#include "ParseError.h"
#include "String.h"
#include "StringScanner.h"
#include "WordText.h"

namespace Tervalion {

AceFileReader::AceFileReader(const std::string& fileName, const Options* options, AnalysisRun* run,
                             const StringPredicate* selector)
    : fileName(fileName), options(options), run(run), selector(selector)
{
}

std::vector<ContigIndexEntry> AceFileReader::ReadContigIndex() const
{
    FileReader reader(blockSize);
    if (!reader.Open(fileName.c_str())) {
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
        // Blank lines ahead of the AS line are skipped but still counted.
        if (!line.HasNonBlank())
            continue;
        if (!WordText::FirstWordIs(line, "AS"))
            throw ParseError(fileName, lineNo, "expecting `AS' line");
        break;
    }

    // The whole file is checked, and its reads listed for the run, before
    // anything is read from it or written.
    AceRecordCheck check(fileName, run != nullptr ? &run->assemblyReads : nullptr);
    std::vector<ContigIndexEntry> index;
    for (;;) {
        long long position = reader.Tell();
        // Here the end of the file is the normal way out; the check's End runs first, so when it
        // throws no index is returned.
        if (!reader.ReadLine(line)) {
            check.End(lineNo);
            return index;
        }
        ++lineNo;
        check.Line(line, lineNo);
        if (!WordText::FirstWordIs(line, "CO"))
            continue;
        // One scanner serves every CO line, so it goes back to the start before stepping over "CO"
        // to the contig name.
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

}  // namespace Tervalion
