// AceFileReader::ReadContig: the contig pass. From the contig's CO line it
// reads the consensus, the AF lines of the selected reads, the places of
// their RD blocks, the reference read and, to the end of the file, the CT
// blocks of this contig whose types the rc file names: those the index pass
// listed straight from the list, without reading the blocks of the others.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "FileReader.h"
#include "Options.h"
#include "ParseError.h"
#include "Sequence.h"
#include "String.h"
#include "StringPredicate.h"
#include "StringScanner.h"
#include "WordText.h"

namespace Tervalion {

namespace {

bool IsWord(const String& word, const char* text)
{
    return std::strcmp(word.data, text) == 0;
}

class ContigPass {
public:
    ContigPass(const AceFileReader& ace, const ContigIndexEntry& entry, std::ostream& log)
        : ace(ace), entry(entry), log(log), reader(AceFileReader::blockSize), line(1024), word(256),
          scanner(line), lineNo(entry.line - 1)
    {
    }

    std::unique_ptr<Contig> Run();

private:
    // Reads the next line and counts it; false at the end of the file.
    [[nodiscard]] bool NextLine();
    // The next word of the line into word; false when none is left.
    [[nodiscard]] bool NextWord() { return scanner.NextWord(word); }
    [[noreturn]] void Fail(const char* message) const;

    void ReadContigLine();
    void ReadConsensus();
    void ReadPlacement();
    void ReadSequenceStart();
    void ReadReferenceBases();
    void ReadConsensusTag();
    // Reads this contig's CT blocks from here to the end of the file as the
    // index pass listed them; false, nothing read, when they are not listed
    // from here.
    [[nodiscard]] bool ReadListedTagBlocks();
    void FileTag(const std::string& type, int start, int end, const std::string& comment);
    void Finish();

    const AceFileReader& ace;
    const ContigIndexEntry& entry;
    std::ostream& log;                  // the pass's messages
    FileReader reader;
    String line;
    String word;
    StringScanner scanner;
    int lineNo;                         // number of the last line read
    std::unique_ptr<Contig> contig;
    bool pastContig = false;            // the next contig's CO line has been read
};

std::unique_ptr<Contig> ContigPass::Run()
{
    const std::string& fileName = ace.fileName;
    // The file the index pass opened, whatever stands under its name now.
    if (!reader.Open(ace.run->aceInput)) {
        log << "ERROR: can not open the ACE file " << fileName;
        throw 1;
    }
    log << "Reading contig `" << entry.name << "'" << std::endl;
    if (!reader.Seek(entry.offset)) {
        log << "ERROR: cannot seek in ACE file " << fileName;
        throw 1;
    }
    ReadContigLine();
    ReadConsensus();

    // Only AF, RD, CO and CT{ lines count; all other records and blocks are
    // passed over line by line. After the next contig's CO line only CT
    // blocks are still read: where the index pass has listed them, just
    // this contig's, straight from one to the next; otherwise line by line.
    while (NextLine()) {
        const char* first = WordText::SkipBlanks(line.data);
        if (WordText::WordIs(first, "CT{")) {
            ReadConsensusTag();
        } else if (pastContig) {
            // Past the contig only CT blocks count.
        } else if (WordText::WordIs(first, "AF")) {
            ReadPlacement();
        } else if (WordText::WordIs(first, "RD")) {
            ReadSequenceStart();
        } else if (WordText::WordIs(first, "CO")) {
            pastContig = true;
            if (ReadListedTagBlocks())
                break;
        }
    }
    Finish();
    return std::move(contig);
}

bool ContigPass::ReadListedTagBlocks()
{
    // The listed blocks are those a line-by-line pass from here would meet
    // only when here lies outside every one of them.
    const AceFileReader::TagBlockList& listed = ace.tagBlocks;
    if (!listed.complete)
        return false;
    const long long here = reader.Tell();
    const std::vector<AceFileReader::TagBlock>& blocks = listed.blocks;
    auto next = std::lower_bound(blocks.begin(), blocks.end(), here,
                                 [](const AceFileReader::TagBlock& block, long long place) { return block.offset < place; });
    if (next != blocks.begin() && std::prev(next)->end > here)
        return false;
    auto own = listed.ofContig.find(contig->consensus.name);
    if (own == listed.ofContig.end())
        return true;
    const std::size_t from = static_cast<std::size_t>(next - blocks.begin());
    const std::vector<std::size_t>& places = own->second;
    for (auto place = std::lower_bound(places.begin(), places.end(), from); place != places.end(); ++place) {
        const AceFileReader::TagBlock& block = blocks[*place];
        if (!reader.Seek(block.offset)) {
            log << "ERROR: cannot seek in ACE file " << ace.fileName;
            throw 1;
        }
        lineNo = block.line - 1;
        if (!NextLine())
            Fail("unexpected EOF");
        ReadConsensusTag();
    }
    return true;
}

bool ContigPass::NextLine()
{
    if (!reader.ReadLine(line))
        return false;
    ++lineNo;
    scanner.Rewind();
    return true;
}

void ContigPass::Fail(const char* message) const
{
    throw ParseError(ace.fileName, lineNo, message);
}

void ContigPass::ReadContigLine()
{
    do {
        if (!NextLine())
            Fail("unexpected EOF");
    } while (!line.HasNonBlank());
    if (!NextWord() || !IsWord(word, "CO"))
        Fail("expecting `CO' line");
    contig.reset(new Contig(ace.options));
    if (!NextWord())
        Fail("invalid `CO' line");
    contig->consensus.SetPlacement(word, 0, false);
}

void ContigPass::ReadConsensus()
{
    std::string padded;
    while (NextLine() && line.HasNonBlank()) {
        while (NextWord())
            padded.append(word.data, static_cast<std::size_t>(word.length));
    }
    contig->SetConsensus(padded);
}

void ContigPass::ReadPlacement()
{
    scanner.SkipWords(1);
    if (!NextWord())
        Fail("invalid `AF' line");
    const std::string name(word.data, static_cast<std::size_t>(word.length));
    bool found = false;
    char orientation = '\0';
    if (NextWord() && word.length == 1)
        orientation = word.data[0];
    int start = 0;
    if (NextWord())
        start = WordText::LeadingInt(word.data, found);
    const bool complemented = orientation == 'C' || orientation == 'c';
    if (!found || !(complemented || orientation == 'U' || orientation == 'u'))
        Fail("invalid `AF' line");
    const int alignedStart = WordText::MinusOne(start);

    const Options& options = *ace.options;
    TextSequence& reference = contig->reference;
    if (!options.refId.empty() && name.find(options.refId) != std::string::npos && reference.name.empty()) {
        // The reference read is never asked about and never one of the reads.
        if (options.refMode == 0) {
            log << "Warning: skipping reference sequence " << name << std::endl;
        } else if (options.indelOn && complemented) {
            log << "Complemented reference sequences are not currently supported with indel detection."
                      << std::endl;
            throw 1;
        } else {
            log << "Using sequence " << name << " as reference sequence." << std::endl;
        }
        reference.SetPlacement(String(name), alignedStart, complemented);
        return;
    }
    if (!(*ace.selector)(name))
        return;

    contig->readNames.push_back(name);
    if (static_cast<int>(name.size()) > contig->maxNameLength)
        contig->maxNameLength = static_cast<int>(name.size());
    std::unique_ptr<Sequence> read(new Sequence(ace.options));
    read->SetPlacement(String(name), alignedStart, complemented, ace.run);
    read->nameIndex = static_cast<int>(contig->readNames.size()) - 1;
    if (options.verbosity > 2)
        log << "Adding sequence " << name << " to contig " << contig->consensus.name << std::endl;
    // A second read of a name stays in the list but is not found by name.
    contig->readsByName.emplace(name, read.get());
    contig->Append(read);
}

void ContigPass::ReadSequenceStart()
{
    scanner.SkipWords(1);
    if (!NextWord())
        Fail("invalid `RD' line");
    const TextSequence& reference = contig->reference;
    if (!reference.name.empty() && reference.name == word.data) {
        ReadReferenceBases();
        return;
    }
    // The first RD block of a name belongs to the first read of that name;
    // a later block of the name gives no read its place.
    Sequence* read = contig->FindSequence(word);
    if (read != nullptr && read->acePosition == 0)
        read->acePosition = reader.Tell();
}

void ContigPass::ReadReferenceBases()
{
    std::string padded;
    while (NextLine()) {
        if (WordText::FirstWordIs(line, "QA"))
            break;
        while (NextWord())
            padded.append(word.data, static_cast<std::size_t>(word.length));
    }
    contig->reference.SetBases(padded);
}

void ContigPass::ReadConsensusTag()
{
    if (!NextLine())
        Fail("unexpected EOF after `CT{'");
    // The header: contig name, tag type, program word, start, end.
    AceFileReader::TagHeader header;
    if (!AceFileReader::ReadTagHeader(scanner, word, header))
        Fail("invalid CT block");

    // The line after the header is consumed whatever it holds; a comment
    // runs from a COMMENT{ line to a C} line, each line kept whole.
    if (!NextLine())
        Fail("unexpected EOF in CT block.");
    std::string comment;
    if (WordText::FirstWordIs(line, "COMMENT{")) {
        while (NextLine() && !WordText::FirstWordIs(line, "C}")) {
            comment.append(line.data, static_cast<std::size_t>(line.length));
            comment.push_back('\n');
        }
    }
    if (header.contig == contig->consensus.name)
        FileTag(header.type, WordText::MinusOne(header.start), WordText::MinusOne(header.end), comment);
}

void ContigPass::FileTag(const std::string& type, int start, int end, const std::string& comment)
{
    const AnalysisRun& run = *ace.run;
    ManualSite site(start);
    site.comment = String(comment);
    site.tagPosition = end;
    site.tagType = String(type);
    if (run.verifiedTags.count(type) != 0)
        contig->verifiedSites.Add(site);
    // The column maps hold one tag per start: the one read last.
    if (run.columnTags.count(type) != 0) {
        contig->columnSites.erase(start);
        contig->columnSites.Add(site);
    }
    if (run.columnIndelTags.count(type) != 0) {
        contig->columnIndelSites.erase(start);
        contig->columnIndelSites.Add(site);
    }
}

void ContigPass::Finish()
{
    const Options& options = *ace.options;
    if (options.refMode != 0 && contig->reference.name.empty())
        log << "Warning: ref sequence requested, but no sequence containing `" << options.refId << "' found"
                  << std::endl;
    if (options.verbosity > 1) {
        log << "\ncontig " << contig->consensus.name << "\n  verified tags: " << contig->verifiedSites.size()
                  << "\n  manual tags:   " << contig->columnSites.size()
                  << "\n  manualindel tags: " << contig->columnIndelSites.size();
    }
    reader.Close();
}

}  // namespace

std::unique_ptr<Contig> AceFileReader::ReadContig(const ContigIndexEntry& entry) const
{
    return ReadContig(entry, std::cerr);
}

std::unique_ptr<Contig> AceFileReader::ReadContig(const ContigIndexEntry& entry, std::ostream& log) const
{
    return ContigPass(*this, entry, log).Run();
}

}  // namespace Tervalion
