#include "TraceConverter.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Directory.h"
#include "FileReader.h"
#include "OutputFile.h"
#include "OutputText.h"
#include "ProgressMeter.h"
#include "StringScanner.h"
#include "TemporaryFiles.h"
#include "TraceJob.h"
#include "TraceReader.h"
#include "TraceWorkers.h"
#include "Vector.h"
#include "WorkerThread.h"

namespace Corvane {

namespace {

// The run's own copies of a trace's four channels, freed with the trace.
struct ChannelCopies {
    ChannelCopies() = default;
    ChannelCopies(const ChannelCopies&) = delete;
    ChannelCopies& operator=(const ChannelCopies&) = delete;
    ~ChannelCopies()
    {
        for (std::uint16_t* channel : channels)
            delete[] channel;
    }
    std::uint16_t* channels[TraceReader::kChannels] = {nullptr, nullptr, nullptr, nullptr};
};

// Processors left to the run's own thread, which also writes the files, and
// to the rest of the system (gunzip among it): a machine of two gets no
// helpers. Beyond kMostHelpers more threads gain little, the files being
// written on the one thread.
constexpr int kReservedProcessors = 2;
constexpr int kMostHelpers = 8;
// At most this many entries under way: each may hold a noted temporary file
// (a decompressed copy), and writing one entry's outputs notes up to four
// more (the two new files and the two old ones they replace, or a copy of
// an old one in the making where the file system has no hard links).
constexpr std::size_t kMostUnderWay = Tervalion::TemporaryFiles::kSlots - 4;
static_assert(kMostUnderWay >= 2, "room for the files of at least two entries under way");

// The first word of a list line, or false for a line without one.
bool FirstWord(const String& line, String& word)
{
    Tervalion::StringScanner scanner(line);
    return scanner.NextWord(word);
}

}  // namespace

TraceConverter::TraceConverter(const ConverterSettings& settings)
    : settings(settings),
      currentDir(Tervalion::Directory::GetWorkingDirectory()),
      timeText(startTime.GetCTimeText())
{
}

void TraceConverter::SetUpDirectories()
{
    try {
        if (settings.dataDir.StartsWith('/')) {
            workPath = settings.dataDir;
        } else {
            // Started inside a project's edit folder: the project is the data folder.
            workPath = Tervalion::Directory::WithoutLastFolder(currentDir + settings.dataDir,
                                                               settings.editDir);
        }
        Tervalion::Directory::Check(workPath.data, true, false);
        dataPath = workPath;
        chromatPath = ResolveFolder(settings.chromatDir, false);
        phdPath = ResolveFolder(settings.phdDir, true);
        polyPath = ResolveFolder(settings.polyDir, true);
    } catch (const Tervalion::Directory::Exception& error) {
        std::cerr << "ERROR: " << error.GetMessage() << " " << error.GetPath() << "\n";
        throw 1;
    }
}

String TraceConverter::ResolveFolder(const String& folder, bool needWrite)
{
    const String path = folder.StartsWith('/') ? folder : dataPath + folder;
    Tervalion::Directory::Check(path.data, true, needWrite);
    return path;
}

std::vector<String> TraceConverter::ListEntries() const
{
    std::vector<String> entries;
    String listName;
    if (settings.GetListFile(listName)) {
        String line;
        String word;
        if (std::string(listName.data) == "-") {
            std::string text;
            while (std::getline(std::cin, text)) {
                line = String(text);
                if (FirstWord(line, word))
                    entries.push_back(word);
            }
        } else {
            // A list file that opens but cannot be read (a folder, a failing
            // disk) counts as one that cannot be opened: converting an empty
            // or cut list would end the run as if it had succeeded.
            Tervalion::FileReader list;
            bool readable = list.Open(listName);
            while (readable && list.ReadLine(line)) {
                if (FirstWord(line, word))
                    entries.push_back(word);
            }
            readable = readable && !list.Failed();
            list.Close();
            if (!readable) {
                std::cerr << "ERROR: can not open the file " << listName;
                throw 1;
            }
        }
    } else {
        const Tervalion::Directory folder(chromatPath.data);
        for (const std::string& name : folder.files)
            entries.emplace_back(name);
    }
    return entries;
}

bool TraceConverter::ConvertTraces()
{
    const std::vector<String> entries = ListEntries();
    // What killed runs left in the output folders goes first: their
    // temporary files (old PHD files set aside among them) go, and an old
    // file they had moved aside comes back where its name is free.
    for (const String* folder : {&phdPath, &polyPath})
        static_cast<void>(Tervalion::TemporaryFiles::RemoveDeadFiles(folder->data));
    Tervalion::ProgressMeter meter(static_cast<int>(entries.size()));
    meter.Start();

    // No more helpers than entries beside the one the run's thread waits for.
    const std::size_t beside = entries.empty() ? 0 : entries.size() - 1;
    const int helpers = Tervalion::HelperThreadsAvailable(
        kReservedProcessors, static_cast<int>(std::min<std::size_t>(kMostHelpers, beside)));
    // The entries under way: prepared in list order, read by the helpers,
    // finished in list order. Their number stays small enough that the
    // temporary files of compressed traces and of one entry's outputs always
    // find a place in the list that SIGINT and SIGTERM tidy. The helpers are
    // joined before the jobs go, whatever ends the run.
    std::deque<TraceJob> jobs;
    TraceWorkers workers(helpers, [this](TraceJob& job) { ReadEntry(job); });
    const std::size_t underWay =
        workers.Helpers() == 0 ? 1 : std::min<std::size_t>(2 * workers.Helpers() + 1, kMostUnderWay);

    bool allWritten = true;
    std::size_t prepared = 0;
    for (std::size_t finished = 0; finished < entries.size(); ++finished) {
        for (; prepared < entries.size() && jobs.size() < underWay; ++prepared) {
            TraceJob& job = jobs.emplace_back(entries[prepared]);
            job.finishedBefore = finished;
            if (PrepareEntry(job))
                workers.Add(job);
            else
                job.worked = true;
        }
        TraceJob& job = jobs.front();
        workers.Await(job);
        meter.Step();
        if (!FinishEntry(job, job.finishedBefore != finished))
            allWritten = false;
        jobs.pop_front();
    }
    return allWritten;
}

String TraceConverter::ReadName(const String& fileName, bool strip)
{
    String name = fileName;
    if (name.EndsWith(".gz"))
        name.DropLast(3);
    if (strip) {
        const int dot = name.LastIndexOf('.');
        if (dot >= 0) {
            String extension;
            extension.AssignFrom(name, dot);
            if (extension.IsIn(" .abi .ab1 .scf "))
                name.Truncate(dot);
        }
    }
    return name;
}

char TraceConverter::ShownLetter(char letter)
{
    const unsigned char byte = static_cast<unsigned char>(letter);
    return byte > ' ' && byte < 0x7f ? letter : 'N';
}

bool TraceConverter::PrepareEntry(TraceJob& job) const
{
    try {
        // The read name names the output files and stands as one word inside them.
        job.readName = ReadName(job.fileName, settings.strip);
        if (!Tervalion::Directory::IsPlainFileName(job.readName)) {
            job.outcome = TraceJob::Outcome::kBadName;
            return false;
        }
        job.phdFile = phdPath + job.readName + ".phd.1";
        if (!settings.overwrite && Tervalion::FileReader::Exists(job.phdFile)) {
            job.outcome = TraceJob::Outcome::kSkipped;
            return false;
        }
        job.tracePath = chromatPath + job.fileName;
        if (!job.reader.Locate(job.tracePath)) {
            job.outcome = TraceJob::Outcome::kInvalidTrace;
            return false;
        }
        if (job.reader.IsCompressed() && !job.reader.MakeTemporaryFile()) {
            job.outcome = TraceJob::Outcome::kSystemFailure;
            return false;
        }
        return true;
    } catch (...) {
        job.error = std::current_exception();
        job.outcome = TraceJob::Outcome::kFailed;
        return false;
    }
}

void TraceConverter::ReadEntry(TraceJob& job) const
{
    try {
        TraceReader& reader = job.reader;
        if (!reader.ReadLocated()) {
            job.outcome = reader.systemError.length > 0 ? TraceJob::Outcome::kSystemFailure
                                                        : TraceJob::Outcome::kInvalidTrace;
            return;
        }
        ChannelCopies copies;
        std::uint32_t sampleCount = 0;
        reader.GetTraces(copies.channels, sampleCount);
        String letters;
        String qualityBytes;
        Tervalion::Vector<long> peakList;
        if (!reader.GetBases(letters, qualityBytes, peakList) ||
            !PassesQualityGate(letters, qualityBytes)) {
            job.outcome = TraceJob::Outcome::kMissingQualities;
            return;
        }
        std::vector<long> peakArray(static_cast<std::size_t>(letters.length) + 1, 0);
        peakList.CopyTo(peakArray.data(), letters.length + 1);
        PhdText(job.phdText, job.readName, reader.callMethod, sampleCount, letters, qualityBytes,
                peakArray.data());
        PolyText(job.polyText, job.readName, copies.channels, sampleCount, letters,
                 peakArray.data());
        job.outcome = TraceJob::Outcome::kConverted;
    } catch (...) {
        job.error = std::current_exception();
        job.outcome = TraceJob::Outcome::kFailed;
    }
}

bool TraceConverter::FinishEntry(TraceJob& job, bool othersFinished) const
{
    // The decompressed copy has been read.
    job.reader.RemoveTemporaryFile();
    using Outcome = TraceJob::Outcome;
    if (job.outcome == Outcome::kBadName) {
        std::cerr << "ERROR: invalid trace file name " << job.fileName << " - skipping.\n";
        return true;
    }
    // An entry before this one with the same read name (a.ab1 before a.scf)
    // may have written the PHD file since this one was prepared: the entry is
    // then skipped, as it is when the traces go one after another.
    if (job.outcome == Outcome::kSkipped ||
        (othersFinished && !settings.overwrite && Tervalion::FileReader::Exists(job.phdFile)))
        return true;
    switch (job.outcome) {
    case Outcome::kInvalidTrace:
        std::cerr << "ERROR: invalid trace file " << job.reader.sourcePath << " - skipping.\n";
        return true;
    case Outcome::kSystemFailure:
        // A system that cannot decompress would fail every compressed trace
        // alike: the run ends instead of reporting good traces as bad.
        std::cerr << "ERROR: " << job.reader.systemError << "\n";
        throw 1;
    case Outcome::kMissingQualities:
        std::cout << "Warning: missing quality values in trace file " << job.tracePath
                  << " - skipping.\n";
        return true;
    case Outcome::kFailed:
        std::rethrow_exception(job.error);
    case Outcome::kConverted:
        return WriteOutputs(job);
    default:
        return true;
    }
}

bool TraceConverter::WriteOutputs(const TraceJob& job) const
{
    // Both files are complete before either replaces an older one. The old
    // PHD file leaves its name first, the .poly file goes in place next and
    // the PHD file last, so that a PHD file always stands beside the .poly
    // file of its own conversion: a run killed in between leaves the trace
    // without a PHD file, which the next run converts again (the skip rule
    // looks at the PHD file). A file that cannot be written or put in place
    // leaves the trace's earlier outputs as they were. Each text goes to its
    // file in one write.
    OutputFile phdOutput(0);
    OutputFile polyOutput(0);
    if (!WriteWhole(phdOutput, job.phdFile, job.phdText))
        return false;
    if (!WriteWhole(polyOutput, polyPath + job.readName + ".poly", job.polyText))
        return false;
    // SIGINT and SIGTERM wait until both files stand, so that the signal's
    // tidying never meets the pair half replaced.
    Tervalion::TemporaryFiles::SignalHold hold;
    if (!phdOutput.SetAside())
        return false;
    if (!polyOutput.CommitRevertibly()) {
        phdOutput.Revert();
        return false;
    }
    if (!phdOutput.Commit()) {
        // The old PHD file comes back only beside its old .poly file; else
        // the trace is left without a PHD file, for the next run to convert.
        if (polyOutput.Revert())
            phdOutput.Revert();
        else
            phdOutput.Settle();
        return false;
    }
    polyOutput.Settle();
    phdOutput.Settle();
    return true;
}

bool TraceConverter::PassesQualityGate(const String& letters, const String& qualityBytes)
{
    // Calls 40 to 59 must carry real qualities; a shorter trace is judged on
    // the calls of that range it has.
    for (int b = 40; b < 60 && b < letters.length; ++b) {
        const unsigned char quality = static_cast<unsigned char>(qualityBytes.data[b]);
        const bool isN = letters.data[b] == 'N' || letters.data[b] == 'n';
        if (!isN && (quality == 0 || quality >= 100))
            return false;
    }
    return true;
}

void TraceConverter::PhdText(OutputText& text, const String& readName, const String& callMethod,
                             std::uint32_t sampleCount, const String& letters,
                             const String& qualityBytes, const long* peakArray) const
{
    // The method's name ends at the first NUL or line break, so that it stays one line.
    std::string method(callMethod.data, callMethod.length);
    method = method.substr(0, method.find_first_of(std::string("\r\n\0", 3)));

    text = OutputText(400 + 2 * static_cast<std::size_t>(readName.length) + method.size() +
                      16 * static_cast<std::size_t>(letters.length));
    text.Put("BEGIN_SEQUENCE ");
    text.Put(readName);
    text.Put("\n\nBEGIN_COMMENT\nCHROMAT_FILE: ");
    text.Put(readName);
    text.Put("\nABI_THUMBPRINT: 0\nPHRED_VERSION: corvane\nCALL_METHOD: ");
    text.Put(method.data(), method.size());
    text.Put("\nQUALITY_LEVELS: 99\nTIME: ");
    text.Put(timeText);
    text.Put("\nTRACE_ARRAY_MIN_INDEX: 0\nTRACE_ARRAY_MAX_INDEX: ");
    text.PutNumber(static_cast<long long>(sampleCount) - 1);
    text.Put("\nCHEM: term\nDYE: big\nEND_COMMENT\n\nBEGIN_DNA\n");
    for (int b = 0; b < letters.length; ++b) {
        text.Put(ShownLetter(letters.data[b]));
        text.Put(' ');
        text.PutNumber(static_cast<unsigned char>(qualityBytes.data[b]));
        text.Put(' ');
        text.PutNumber(peakArray[b]);
        text.Put('\n');
    }
    text.Put("END_DNA\nEND_SEQUENCE\n");
}

bool TraceConverter::WriteWhole(OutputFile& file, const String& path, const OutputText& text)
{
    if (!file.Begin(path))
        return false;
    file.WriteBytes(text.Data(), static_cast<int>(text.Size()));
    return file.Finish();
}

}  // namespace Corvane
