// AnalysisRun::LoadReadData: a read's padded bases and quality clip from the
// ACE file, its base calls, peaks and foreign tags from its PHD file, and its
// second bases and channel amplitudes from its .poly file.
//
// The PHD and .poly files are read whole through one reader into one line
// buffer (the run's own, or the prefetch thread's) and parsed in one pass,
// their lines and words in place; the run's open ACE file is read at the place
// the contig pass saved for the read (or one reader kept open on it is moved
// there). Malformed data are carried inside a load as integer codes (1 ACE,
// 2 PHD, 3 .poly) and leave it as the integer 1 once the file and line have
// been named; so does a PHD or .poly file that is there but cannot be opened
// or read (too many open files, a path too long, a read error), named with
// the system's reason: taken for a missing file, it would change the
// results without a word. A file that is not there only makes the read
// unusable. So does a file that is refused, with one warning that names the
// read, the file and the reason: a file that is no regular file or beyond
// its size limit, a PHD file cut before its END_DNA line, one that another
// read names too, a file whose first line names another read of the
// assembly, and a .poly file with no line for any of the read's bases. A
// refused file is never rewritten. Messages go to the load's log: standard
// error, or the prefetched read's text until it is handed over.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "AssemblyReads.h"
#include "Contig.h"
#include "ContigPrefetch.h"
#include "Directory.h"
#include "FileLines.h"
#include "FileRewrite.h"
#include "PhdBase.h"
#include "PolyRecord.h"
#include "ReadLoader.h"
#include "Sequence.h"
#include "WordText.h"

namespace Tervalion {

namespace {

const int aceDataError = 1;
const int phdDataError = 2;
const int polyDataError = 3;
// A PHD or .poly file that is there but could not be opened or read.
const int unreadableFile = 4;

// The letters that replace A to Z on the other strand: A and T, C and G exchanged.
const char complementTable[] = "TBGDEFCHIJKLMNOPQRSAUVWXYZ";

// Whether the line begins with keyword; most lines are told apart by
// their first character at once.
template <std::size_t N>
bool Begins(const char* line, const char (&keyword)[N])
{
    return line[0] == keyword[0] && std::strncmp(line, keyword, N - 1) == 0;
}

bool IsWord(const String& word, const char* text)
{
    return word.length == static_cast<int>(std::strlen(text)) && std::memcmp(word.data, text, word.length) == 0;
}

// Stores the word at p (or nothing, for null) in text.
void AssignWord(String& text, const char* p)
{
    if (p == nullptr)
        text.Clear();
    else
        text.AssignBytes(p, static_cast<int>(WordText::WordEnd(p) - p));
}

// Word number skip + 1 of a line; empty when it has fewer words.
std::string WordOf(const char* line, int skip)
{
    WordText::WordCursor words(line);
    words.Skip(skip);
    const char* word = words.Next();
    return word == nullptr ? std::string() : std::string(word, WordText::WordEnd(word));
}

// An amplitude as the analysis keeps it: truncated toward zero, 0 when not
// finite or negative, held at the largest int.
int Amplitude(double value)
{
    if (!(value >= 0.0) || std::isinf(value))
        return 0;
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Closes the run's reader however a load ends, so the next one can open it.
class ReaderCloser {
public:
    explicit ReaderCloser(FileReader& reader) : reader(reader) {}
    ~ReaderCloser() { reader.Close(); }
    ReaderCloser(const ReaderCloser&) = delete;
    ReaderCloser& operator=(const ReaderCloser&) = delete;

private:
    FileReader& reader;
};

class ReadLoader {
public:
    ReadLoader(const AnalysisRun& run, const ReadLoaderStorage& storage, std::ostream& log,
               SiteMap<ManualGenotype>& genotypes, Sequence& read)
        : run(run), storage(storage), log(log), genotypes(genotypes), read(read), reader(storage.reader),
          line(storage.line), token(storage.token), lines(storage.line)
    {
    }

    // The whole load, its integer codes turned into the integer 1.
    void Run();

private:
    void Load();

    // ---- ACE file ----
    // Bases, quality clip and PHD file name.
    void LoadAceData();
    void ReadQualityClip();
    void ReadPhdName(FileReader& ace, long long qaPosition);
    // The number of the ACE file's line that holds byte position.
    int AceLineOf(FileReader& ace, long long position);

    // ---- PHD file ----
    // False when the read became unusable.
    [[nodiscard]] bool LoadPhdFile();
    // False when the file was refused (cut before its END_DNA line).
    [[nodiscard]] bool ReadDnaLines();
    void ReadTags();
    // Reads the tag whose BEGIN_TAG line was read last; returns the line
    // after the tag (null at the end of the file).
    const char* ReadTag();

    // ---- .poly file ----
    // False when the read became unusable.
    [[nodiscard]] bool LoadPolyFile();
    // The channel factors of the header line (null: none).
    void ReadChannelFactors(const char* header, double factors[4]);
    void ParsePolyLine(WordText::WordCursor& words, PolyRecord& record, const double factors[4]);

    // ---- Shared ----
    // Reads the file at path whole into lines. A file that is not there is
    // reported and makes the read unusable; one that is there but cannot be
    // opened or read is an error (unreadableFile), with the system's
    // reason; a file that is no regular file (once links are followed) or
    // larger than maxBytes is refused unread.
    [[nodiscard]] bool ReadFile(const char* kind, long long maxBytes);
    // Checks a name taken as a file name; a name that is not plain (see
    // Directory::IsPlainFileName) is reported with the read and makes the
    // read unusable.
    [[nodiscard]] bool IsUsableFileName(const String& name);
    // Whether the file at path, whose first line names the read named (empty:
    // none), may be this read's: a file of another read of the assembly is
    // refused; a name outside the assembly is noted for a warning.
    [[nodiscard]] bool IsOwnFile(const char* kind, const std::string& named);
    // Refuses the read's file at path (kind "PHD" or ".poly") for reason:
    // says so, and the read becomes unusable with its files never
    // rewritten. Returns false.
    bool Reject(const char* kind, const std::string& reason);

    const AnalysisRun& run;
    const ReadLoaderStorage& storage;
    std::ostream& log;                      // the load's messages
    SiteMap<ManualGenotype>& genotypes;     // receives the manual PHD tags
    Sequence& read;
    FileReader& reader;
    String& line;               // the ACE lines; later the whole PHD or .poly file
    String& token;              // the ACE words
    FileLines lines;            // the PHD or .poly file being parsed
    String path;                // its path; empty until the PHD path is built
    std::string notes;          // warnings given once the read is loaded, unless a file is refused
};

void ReadLoader::Run()
{
    ReaderCloser closer(reader);
    try {
        Load();
    } catch (int code) {
        if (code == phdDataError)
            log << "ERROR: invalid PHD file " << path << ", line " << lines.GetLineNumber() << '\n';
        else if (code == polyDataError)
            log << "ERROR: invalid poly file " << path << ", line " << lines.GetLineNumber() << '\n';
        throw 1;
    } catch (const std::runtime_error&) {
        log << "While loading sequence " << read.name << ":" << std::endl;
        throw;
    }
}

void ReadLoader::Load()
{
    if (run.options->verbosity > 1)
        log << "    Reading sequence " << read.name << " from ACE file" << std::endl;
    read.phdLoaded = false;
    read.filesRejected = false;
    if (read.acePosition <= 0) {
        // No RD block was recorded for this read (none appeared, or it is the
        // second read of its name): it gets empty arrays and takes no part.
        log << "    Warning: read " << read.name << " has no RD block of its own - skipping."
                  << std::endl;
        read.SetPaddedBases(String());
        read.AllocateBaseArrays();
        read.clipStart = 1;
        read.clipEnd = 0;
        read.usable = false;
        return;
    }
    LoadAceData();
    read.AllocateBaseArrays();
    if (LoadPhdFile())
        static_cast<void>(LoadPolyFile());
    // One warning for a read whose file is refused: that one.
    if (!read.filesRejected)
        log << notes;
}

// ---- ACE file ----

void ReadLoader::LoadAceData()
{
    // The reader kept open between loads when there is one, else one for this load.
    std::optional<FileReader> own;
    bool positioned;
    if (storage.ace != nullptr) {
        positioned = storage.ace->Seek(read.acePosition);
    } else {
        own.emplace(AceFileReader::blockSize);
        positioned = own->OpenAt(run.aceInput, read.acePosition);
    }
    if (!positioned)
        throw std::runtime_error("unable to seek in ACE file " + run.aceFile);
    FileReader& ace = storage.ace != nullptr ? *storage.ace : *own;

    // The bases are the words up to the word QA, joined.
    String padded(1024);
    bool atQa = false;
    while (ace.ReadWord(token)) {
        if (IsWord(token, "QA")) {
            atQa = true;
            break;
        }
        padded.Append(token);
    }
    const long long qaPosition = ace.Tell() - 2;
    read.SetPaddedBases(padded);
    if (!atQa || !ace.ReadLine(line)) {
        log << "Error reading QA line" << std::endl;
        throw aceDataError;
    }
    ReadQualityClip();
    ReadPhdName(ace, qaPosition);
}

void ReadLoader::ReadQualityClip()
{
    int limits[4];
    WordText::WordCursor words(line.data);
    for (int& limit : limits) {
        bool found = false;
        if (const char* word = words.Next())
            limit = WordText::LeadingInt(word, found);
        if (!found) {
            log << "Error reading quality limits" << std::endl;
            throw aceDataError;
        }
    }
    const int qualityStart = limits[0], qualityEnd = limits[1];
    const int alignStart = limits[2], alignEnd = limits[3];
    if (qualityStart > 0 && qualityEnd > 0)
        read.SetQualityClip(std::max(qualityStart, alignStart), std::min(qualityEnd, alignEnd));
    else
        read.SetQualityClip(qualityStart, qualityEnd);
}

void ReadLoader::ReadPhdName(FileReader& ace, long long qaPosition)
{
    // Assemblers write a blank line between the QA and the DS line.
    if (!ace.ReadNonBlankLine(line)) {
        log << "ERROR: invalid ACE file " << run.aceFile << ", line " << AceLineOf(ace, qaPosition)
                  << ": nothing follows the QA line\n";
        throw aceDataError;
    }
    // A DS line that names no PHD file leaves the read without one.
    const char* name;
    if (WordText::IsDsLine(line.data, name))
        AssignWord(read.phdFile, name);
}

int ReadLoader::AceLineOf(FileReader& ace, long long position)
{
    if (!ace.Seek(0))
        return 0;
    int number = 0;
    while (ace.Tell() <= position) {
        ace.SkipLines(1);
        ++number;
        if (ace.AtEnd())
            break;
    }
    return number;
}

// ---- PHD file ----

bool ReadLoader::LoadPhdFile()
{
    if (!IsUsableFileName(read.phdFile))
        return false;
    path = run.phdDir + read.phdFile;
    // Rewritten for one read, such a file would lose the other's tags.
    const std::string phdName(read.phdFile.data, static_cast<std::size_t>(read.phdFile.length));
    if (const std::string shared = run.assemblyReads.SharedReason(phdName, read.name); !shared.empty())
        return Reject("PHD", shared);
    if (!ReadFile("PHD", AssemblyReads::maxPhdFileBytes))
        return false;

    // Of the header only the read's name on the BEGIN_SEQUENCE line counts.
    std::string named;
    bool endDnaSeen = false;
    while (const char* text = lines.NextLine()) {
        if (Begins(text, "BEGIN_DNA"))
            break;
        if (named.empty() && Begins(text, "BEGIN_SEQUENCE"))
            named = WordOf(text, 1);
        endDnaSeen = endDnaSeen || Begins(text, "END_DNA");
    }
    if (!IsOwnFile("PHD", named))
        return false;
    if (lines.AtEnd()) {
        if (!endDnaSeen)
            return Reject("PHD", "has no END_DNA line");
        log << "ERROR: invalid PHD file " << path << '\n';
        throw phdDataError;
    }
    if (!ReadDnaLines())
        return false;
    ReadTags();
    read.phdLoaded = true;
    return true;
}

bool ReadLoader::ReadDnaLines()
{
    // A file cut before its END_DNA line is refused, also where its last
    // line is cut short or it holds more lines than the read has bases.
    PhdBase phd;
    for (int i = 1; const char* text = lines.NextNonBlankLine(); ++i) {
        if (Begins(text, "END_DNA"))
            return true;
        if (i > read.length) {
            if (!lines.AheadBegins("END_DNA"))
                return Reject("PHD", "has no END_DNA line");
            log << "ERROR: sequence in PHD file " << path << " is longer than in ACE file.\n";
            throw phdDataError;
        }
        WordText::WordCursor words(text);
        const char* letter = words.Next();     // none when a NUL byte comes first
        phd.base = letter != nullptr ? *letter : '\0';
        words.NextInt(phd.quality);
        if (!words.NextInt(phd.peak)) {
            if (!lines.AheadBegins("END_DNA"))
                return Reject("PHD", "has no END_DNA line");
            log << "ERROR: Missing data in PHD file " << path << '\n';
            throw phdDataError;
        }
        read.SetPhdBase(i, phd);
    }
    return Reject("PHD", "has no END_DNA line");
}

void ReadLoader::ReadTags()
{
    // Tag blocks may stand before or after END_SEQUENCE; every other line is passed over.
    const char* text = lines.NextLine();
    while (text != nullptr)
        text = Begins(text, "BEGIN_TAG") ? ReadTag() : lines.NextLine();
}

const char* ReadLoader::ReadTag()
{
    // A tag ends at its END_TAG line or, without one, before the next
    // BEGIN_TAG or END_SEQUENCE line, which is handed back.
    const auto endsBefore = [](const char* text) {
        return Begins(text, "BEGIN_TAG") || Begins(text, "END_SEQUENCE");
    };
    const char* type = lines.NextLine();
    if (type != nullptr && endsBefore(type))
        return type;
    const char* source = type != nullptr ? lines.NextLine() : nullptr;
    if (source != nullptr && endsBefore(source))
        return source;
    if (type == nullptr)
        type = "";
    if (source != nullptr && Begins(source, "SOURCE: terValion")) {
        // The analysis' own tag: it is rewritten, not read.
        while (const char* text = lines.NextLine()) {
            if (endsBefore(text))
                return text;
            if (Begins(text, "END_TAG"))
                break;
        }
        return lines.NextLine();
    }

    // A foreign tag: its type is the TYPE line's second word, whatever the first.
    WordText::WordCursor typeWords(type);
    typeWords.Skip(1);
    AssignWord(storage.tagType, typeWords.Next());
    storage.tagComment.Clear();
    bool hasPosition = false;
    int readPosition = 0;
    int aligned = 0;
    const int n = read.length;
    const char* after = nullptr;    // a line that ended the tag before it
    while (const char* text = lines.NextLine()) {
        if (endsBefore(text)) {
            after = text;
            break;
        }
        if (Begins(text, "END_TAG"))
            break;
        if (Begins(text, "UNPADDED_READ_POS:")) {
            WordText::WordCursor words(text);
            words.Skip(1);
            words.NextInt(readPosition);
            const long long index = read.complemented ? static_cast<long long>(n) - readPosition + 1 : readPosition;
            hasPosition = index >= 1 && index <= n;
            if (hasPosition) {
                aligned = read.GetAlignedPosition(static_cast<int>(index));
            } else {
                log << "Warning: UNPADDED_READ_POS out of range in `" << path << "', line "
                          << lines.GetLineNumber() << "  - skipping this tag." << std::endl;
            }
        } else if (Begins(text, "BEGIN_COMMENT")) {
            // A comment without its END_COMMENT line ends with its tag.
            while ((text = lines.NextLine()) != nullptr && !Begins(text, "END_COMMENT") &&
                   !Begins(text, "END_TAG") && !endsBefore(text))
                storage.tagComment.Append(text);
            if (text == nullptr || Begins(text, "END_TAG"))
                break;
            if (endsBefore(text)) {
                after = text;
                break;
            }
        }
    }
    if (hasPosition && storage.tagType.length > 0 && run.manualTags.count(storage.tagType.data) != 0) {
        ManualGenotype genotype(aligned);
        genotype.comment = storage.tagComment;
        genotype.tagPosition = readPosition;
        genotype.readName = String(read.name);
        genotype.tagType = storage.tagType;
        genotypes.Add(genotype);
    }
    return after != nullptr ? after : lines.NextLine();
}

// ---- .poly file ----

bool ReadLoader::LoadPolyFile()
{
    const String name(read.name);
    if (!IsUsableFileName(name))
        return false;
    path = run.polyDir + name + ".poly";
    if (!ReadFile(".poly", AssemblyReads::maxPolyFileBytes))
        return false;

    // The header is the first non-blank line: the read's name, then the
    // normalisation value and the four channel factors.
    const char* header = lines.NextNonBlankLine();
    if (header != nullptr && !IsOwnFile(".poly", WordOf(header, 0)))
        return false;
    double factors[4];
    ReadChannelFactors(header, factors);

    // Bases and lines both run in trace order, read position j = 1..n: for a
    // complemented read that is unpadded index n - j + 1. A line whose
    // position is no base's peak is passed over; a base that no line
    // matches gets the default record.
    const PolyRecord none;
    const int n = read.length;
    const bool complemented = read.complemented;
    const int* peaks = read.phdPeak.get();
    const auto indexOf = [n, complemented](int j) { return complemented ? n - j + 1 : j; };
    int j = 1;
    int matched = 0;
    while (const char* text = lines.NextNonBlankLine()) {
        WordText::WordCursor words(text);
        words.Skip(1);
        int peak;
        words.NextInt(peak);
        for (; j <= n && peaks[j] < peak; ++j)
            read.SetPolyData(indexOf(j), none);
        if (j > n)
            break;
        if (peaks[j] == peak) {
            PolyRecord record;
            ParsePolyLine(words, record, factors);
            read.SetPolyData(indexOf(j), record);
            ++j;
            ++matched;
        }
    }
    for (; j <= n; ++j)
        read.SetPolyData(indexOf(j), none);
    // An empty file, or one of text or of another read's trace, gives no base its data.
    if (matched == 0)
        return Reject(".poly", "holds no line for any base of the read");
    return true;
}

void ReadLoader::ReadChannelFactors(const char* header, double factors[4])
{
    for (int k = 0; k < 4; ++k)
        factors[k] = 1.0;
    if (header == nullptr)
        return;
    WordText::WordCursor words(header);
    words.Skip(1);
    double normalisation;
    words.NextDouble(normalisation);
    if (normalisation == 0.0)
        return;
    for (int k = 0; k < 4; ++k) {
        double value;
        words.NextDouble(value);
        const double factor = value / normalisation;
        factors[k] = factor == 0.0 ? 1.0 : factor;
    }
}

void ReadLoader::ParsePolyLine(WordText::WordCursor& words, PolyRecord& record, const double factors[4])
{
    // Words 1 and 2 (base and peak) are read; 4 and 8 carry nothing.
    int area;
    words.NextInt(area);
    record.area = static_cast<float>(area);
    words.Skip(1);
    const char* secondWord = words.Next();
    char second = secondWord != nullptr ? UpperCase(*secondWord) : '\0';
    if (read.complemented && second >= 'A' && second <= 'Z')
        second = complementTable[second - 'A'];
    record.secondBase = second;
    if (second == 'N') {
        words.Skip(3);
    } else {
        int secondArea;
        words.NextInt(record.secondPeak);
        words.NextInt(secondArea);
        record.secondArea = static_cast<float>(secondArea);
        words.Skip(1);
    }
    // The columns are A, C, G, T of the trace; a complemented read lies on the other strand.
    int* const forward[4] = {&record.ampA, &record.ampC, &record.ampG, &record.ampT};
    int* const reverse[4] = {&record.ampT, &record.ampG, &record.ampC, &record.ampA};
    int* const* amplitudes = read.complemented ? reverse : forward;
    bool complete = false;
    for (int k = 0; k < 4; ++k) {
        double value;
        complete = words.NextDouble(value);
        *amplitudes[k] = Amplitude(value * factors[k]);
    }
    if (!complete) {
        log << "ERROR: missing data in POLY file " << path << '\n';
        throw polyDataError;
    }
}

// ---- Shared ----

bool ReadLoader::ReadFile(const char* kind, long long maxBytes)
{
    // Only a regular file can be read whole without waiting on a writer
    // (a FIFO) or reading without end (a device).
    long long size = 0;
    switch (Directory::GetFileKind(path, size)) {
    case Directory::FileKind::kFolder:
    case Directory::FileKind::kOther:
        return Reject(kind, "is not a regular file");
    case Directory::FileKind::kRegular:
        if (size > maxBytes)
            return Reject(kind, "is larger than " + std::to_string(maxBytes >> 20) + " MiB");
        break;
    case Directory::FileKind::kMissing:
        break;
    }
    if (!reader.Open(path)) {
        const int reason = reader.Error();
        if (reason != ENOENT) {
            log << "ERROR: can not open the " << kind << " file " << path << ": " << SystemReason(reason) << '\n';
            throw unreadableFile;
        }
        log << "    Unable to open file " << path << " - skipping." << std::endl;
        read.usable = false;
        return false;
    }
    if (run.verbosity > 1)
        log << "    Reading file " << path << std::endl;
    lines.Read(reader);
    reader.Close();
    // A file that became a folder since its check fails here too.
    if (reader.Failed()) {
        log << "ERROR: can not read the " << kind << " file " << path << ": " << SystemReason(reader.Error())
            << '\n';
        throw unreadableFile;
    }
    return true;
}

bool ReadLoader::IsOwnFile(const char* kind, const std::string& named)
{
    const AssemblyReads& assembly = run.assemblyReads;
    if (named.empty() || named == read.name || !assembly.Listed())
        return true;
    if (assembly.Holds(named))
        return Reject(kind, "belongs to read " + named + " of the assembly");
    notes += "    Warning: read " + read.name + ": " + kind + " file " + path.data + " names read " + named +
             ", which is not in the assembly\n";
    return true;
}

bool ReadLoader::Reject(const char* kind, const std::string& reason)
{
    log << "    Warning: read " << read.name << ": " << kind << " file " << path << " " << reason << " - skipping."
        << std::endl;
    read.usable = false;
    read.filesRejected = true;
    return false;
}

bool ReadLoader::IsUsableFileName(const String& name)
{
    if (Directory::IsPlainFileName(name))
        return true;
    log << "    Warning: read " << read.name << ": `" << std::string(name.data, static_cast<std::size_t>(name.length))
              << "' is not a plain file name - skipping." << std::endl;
    read.usable = false;
    return false;
}

}  // namespace

void (*readLoadHook)(const Sequence& read) = nullptr;

void LoadRead(const AnalysisRun& run, const ReadLoaderStorage& storage, std::ostream& log,
              SiteMap<ManualGenotype>& genotypes, Sequence& read)
{
    if (readLoadHook != nullptr)
        readLoadHook(read);
    ReadLoader(run, storage, log, genotypes, read).Run();
}

void AnalysisRun::LoadReadData(Contig* contig, Sequence* read)
{
    if (prefetch != nullptr && prefetch->Deliver(*contig, *read))
        return;
    LoadRead(*this, ReadLoaderStorage{reader, line, token, tagType, tagComment}, std::cerr,
             contig->manualGenotypes, *read);
}

}  // namespace Tervalion
