#include "TraceConverter.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Directory.h"
#include "FileReader.h"
#include "OutputFile.h"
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

// A read name that would leave the output folders or name no file.
bool IsUnusableReadName(const String& name)
{
    const std::string text(name.data, name.length);
    return text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
           text.find('\0') != std::string::npos;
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
            workPath = currentDir + settings.dataDir;
            // Started inside a project's edit folder: the project is the data
            // folder. Only a whole last component counts.
            const String& edit = settings.editDir;
            const int cut = workPath.length - edit.length;
            if (edit.length > 0 && cut > 0 && workPath.data[cut - 1] == '/' &&
                workPath.MatchesAt(edit, cut))
                workPath.Truncate(cut);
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
    const String readName = ReadName(fileName, settings.strip);
    if (IsUnusableReadName(readName)) {
        std::cerr << "ERROR: invalid trace file name " << fileName << " - skipping.\n";
        return true;
    }
    const String phdFile = phdPath + readName + ".phd.1";
    if (!settings.overwrite && Tervalion::FileReader::Exists(phdFile))
        return true;

    String tracePath = chromatPath + fileName;
    TraceReader reader;
    if (!reader.Open(tracePath)) {
        std::cerr << "ERROR: invalid trace file " << tracePath << " - skipping.\n";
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

    // Both files are complete before either replaces an older one, so a file
    // that cannot be written leaves the trace's earlier outputs as they were.
    OutputFile phdOutput;
    OutputFile polyOutput;
    if (!WritePhdFile(phdOutput, phdFile, readName, reader.callMethod, sampleCount, letters,
                      qualityBytes, peakArray.data()))
        return false;
    if (!WritePolyFile(polyOutput, readName, copies.channels, sampleCount, letters,
                       peakArray.data()))
        return false;
    if (!phdOutput.Commit())
        return false;
    if (!polyOutput.Commit()) {
        RemovePhdFile(readName);
        return false;
    }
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

    std::string text;
    text += "BEGIN_SEQUENCE " + std::string(readName.data) + "\n\n";
    text += "BEGIN_COMMENT\n";
    text += "CHROMAT_FILE: " + std::string(readName.data) + "\n";
    text += "ABI_THUMBPRINT: 0\n";
    text += "PHRED_VERSION: corvane\n";
    text += "CALL_METHOD: " + method + "\n";
    text += "QUALITY_LEVELS: 99\n";
    text += "TIME: " + std::string(timeText.data) + "\n";
    text += "TRACE_ARRAY_MIN_INDEX: 0\n";
    text += "TRACE_ARRAY_MAX_INDEX: " + std::to_string(static_cast<long long>(sampleCount) - 1) +
            "\n";
    text += "CHEM: term\n";
    text += "DYE: big\n";
    text += "END_COMMENT\n\n";
    text += "BEGIN_DNA\n";
    for (int b = 0; b < letters.length; ++b) {
        text += ShownLetter(letters.data[b]);
        text += ' ';
        text += std::to_string(static_cast<unsigned char>(qualityBytes.data[b]));
        text += ' ';
        text += std::to_string(peakArray[b]);
        text += '\n';
    }
    text += "END_DNA\n";
    text += "END_SEQUENCE\n";

    if (!file.Begin(path))
        return false;
    file.WriteBytes(text.data(), static_cast<int>(text.size()));
    return file.Finish();
}

void TraceConverter::RemovePhdFile(const String& readName) const
{
    unlink((phdPath + readName + ".phd.1").data);
}

}  // namespace Corvane
