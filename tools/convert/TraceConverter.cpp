#include "TraceConverter.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Directory.h"
#include "FileReader.h"
#include "OutputFile.h"
#include "OutputText.h"
#include "ProgressMeter.h"
#include "StringScanner.h"
#include "TraceReader.h"
#include "Vector.h"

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

bool TraceConverter::ConvertTraces()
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

    Tervalion::ProgressMeter meter(static_cast<int>(entries.size()));
    meter.Start();
    bool allWritten = true;
    for (const String& entry : entries) {
        meter.Step();
        if (!ConvertEntry(entry))
            allWritten = false;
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

bool TraceConverter::ConvertEntry(const String& fileName)
{
    // The read name names the output files and stands as one word inside them.
    const String readName = ReadName(fileName, settings.strip);
    if (!Tervalion::Directory::IsPlainFileName(readName)) {
        std::cerr << "ERROR: invalid trace file name " << fileName << " - skipping.\n";
        return true;
    }
    const String phdFile = phdPath + readName + ".phd.1";
    if (!settings.overwrite && Tervalion::FileReader::Exists(phdFile))
        return true;

    String tracePath = chromatPath + fileName;
    TraceReader reader;
    if (!reader.Open(tracePath)) {
        // A system that cannot decompress would fail every compressed trace
        // alike: the run ends instead of reporting good traces as bad.
        if (reader.systemError.length > 0) {
            std::cerr << "ERROR: " << reader.systemError << "\n";
            throw 1;
        }
        std::cerr << "ERROR: invalid trace file " << reader.sourcePath << " - skipping.\n";
        return true;
    }
    ChannelCopies copies;
    std::uint32_t sampleCount = 0;
    reader.GetTraces(copies.channels, sampleCount);
    String letters;
    String qualityBytes;
    Tervalion::Vector<long> peakList;
    if (!reader.GetBases(letters, qualityBytes, peakList) || !PassesQualityGate(letters, qualityBytes)) {
        std::cout << "Warning: missing quality values in trace file " << tracePath
                  << " - skipping.\n";
        return true;
    }
    std::vector<long> peakArray(static_cast<std::size_t>(letters.length) + 1, 0);
    peakList.CopyTo(peakArray.data(), letters.length + 1);

    // Both files are complete before either replaces an older one, and the
    // old PHD file is kept until the .poly file is in place: a file that
    // cannot be written or put in place leaves the trace's earlier outputs
    // as they were. Each text goes to its file in one write.
    OutputFile phdOutput(0);
    OutputFile polyOutput(0);
    if (!WritePhdFile(phdOutput, phdFile, readName, reader.callMethod, sampleCount, letters,
                      qualityBytes, peakArray.data()))
        return false;
    if (!WritePolyFile(polyOutput, readName, copies.channels, sampleCount, letters,
                       peakArray.data()))
        return false;
    if (!phdOutput.CommitRevertibly())
        return false;
    if (!polyOutput.Commit()) {
        phdOutput.Revert();
        return false;
    }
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

bool TraceConverter::WritePhdFile(OutputFile& file, const String& path, const String& readName,
                                  const String& callMethod, std::uint32_t sampleCount,
                                  const String& letters, const String& qualityBytes,
                                  const long* peakArray)
{
    // The method's name ends at the first NUL or line break, so that it stays one line.
    std::string method(callMethod.data, callMethod.length);
    method = method.substr(0, method.find_first_of(std::string("\r\n\0", 3)));

    OutputText text(400 + 2 * static_cast<std::size_t>(readName.length) + method.size() +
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

    return WriteWhole(file, path, text);
}

bool TraceConverter::WriteWhole(OutputFile& file, const String& path, const OutputText& text)
{
    if (!file.Begin(path))
        return false;
    file.WriteBytes(text.Data(), static_cast<int>(text.Size()));
    return file.Finish();
}

}  // namespace Corvane
