#include "SyntheticReadWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include "DateTime.h"
#include "Directory.h"

using Tervalion::Directory;
using Tervalion::String;

namespace Mimetrace {

namespace {

// The trace of one called letter; the 7th value is its peak.
constexpr std::array<std::uint16_t, 13> PeakShape = {
    32, 128, 320, 464, 576, 624, 640, 624, 576, 464, 320, 128, 32};

// Samples from one letter's peak to the next.
constexpr int LetterSpacing = 12;

constexpr int ScfHeaderSize = 128;
constexpr int AbiHeaderSize = 296;          // the ABIF header and six directory entries
constexpr int AbiDirectoryOffset = 128;
constexpr int AbiEntrySize = 28;
constexpr int AbiFirstDataEntry = 2;        // DATA 9 to 12 are the entries 2 to 5

constexpr void PutInt16(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(value & 0xFF);
}

constexpr void PutInt32(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>((value >> 24) & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 16) & 0xFF);
    at[2] = static_cast<unsigned char>((value >> 8) & 0xFF);
    at[3] = static_cast<unsigned char>(value & 0xFF);
}

constexpr void PutText(unsigned char* at, const char* text)
{
    for (int i = 0; text[i] != '\0'; ++i)
        at[i] = static_cast<unsigned char>(text[i]);
}

constexpr std::array<unsigned char, ScfHeaderSize> MakeScfHeaderTemplate()
{
    std::array<unsigned char, ScfHeaderSize> header{};
    PutText(&header[0], ".scf");
    PutInt32(&header[8], ScfHeaderSize);    // samples offset
    PutText(&header[36], "2.00");           // version
    PutInt32(&header[40], 2);               // sample size in bytes
    return header;                          // number of samples (offset 4) set per record
}

// One ABIF directory entry, with its data-offset field given as four bytes.
constexpr void PutAbiEntry(unsigned char* at, const char* name, std::uint32_t number,
                           std::uint32_t type, std::uint32_t elementSize, std::uint32_t elements,
                           std::uint32_t dataSize, const unsigned char (&dataField)[4])
{
    PutText(at, name);
    PutInt32(at + 4, number);
    PutInt16(at + 8, type);
    PutInt16(at + 10, elementSize);
    PutInt32(at + 12, elements);
    PutInt32(at + 16, dataSize);
    for (int i = 0; i < 4; ++i)
        at[20 + i] = dataField[i];
    PutInt32(at + 24, 0);                   // data handle
}

constexpr std::array<unsigned char, AbiHeaderSize> MakeAbiHeaderTemplate()
{
    std::array<unsigned char, AbiHeaderSize> header{};
    PutText(&header[0], "ABIF");
    // The entry that describes the directory: tag name and number 0.
    PutInt16(&header[16], AbiEntrySize);
    PutInt32(&header[18], 6);
    PutInt32(&header[26], AbiDirectoryOffset);
    for (int i = 34; i < AbiDirectoryOffset; ++i)
        header[i] = 255;                    // reserved
    unsigned char* entry = &header[AbiDirectoryOffset];
    PutAbiEntry(entry, "FWO_", 1, 2, 1, 4, 4, {'A', 'C', 'G', 'T'});
    PutAbiEntry(entry + AbiEntrySize, "LANE", 1, 4, 2, 1, 2, {0, 80, 0, 0});
    // The four trace entries; their counts, sizes and offsets are set per record.
    for (std::uint32_t k = 0; k < 4; ++k)
        PutAbiEntry(entry + (AbiFirstDataEntry + k) * AbiEntrySize, "DATA", 9 + k, 4, 2, 0, 0,
                    {0, 0, 0, 0});
    return header;
}

constexpr std::array<unsigned char, ScfHeaderSize> ScfHeaderTemplate = MakeScfHeaderTemplate();
constexpr std::array<unsigned char, AbiHeaderSize> AbiHeaderTemplate = MakeAbiHeaderTemplate();

// The channel of a letter: 0 to 3 for A, C, G, T; -1 for any other.
int ChannelOf(char letter)
{
    switch (letter) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return -1;
    }
}

long long SampleCount(const std::string& letters)
{
    return LetterSpacing * (static_cast<long long>(letters.size()) + 1);
}

// The peak position of the letter with index i.
long long PeakPosition(std::size_t i)
{
    return LetterSpacing * (static_cast<long long>(i) + 1);
}

// Samples laid out per block written; a block of four channels takes 8 bytes a sample.
constexpr int SamplesPerBlock = 8192;

}  // namespace

SyntheticReadWriter::SyntheticReadWriter(const String& quality, const String& refSuffix,
                                         bool referenceMode, bool abiFormat)
    : writer(0x40000),
      quality(quality),
      refSuffix(refSuffix),
      referenceMode(referenceMode),
      abiFormat(abiFormat)
{
    const String base = BaseFolder(Directory::GetWorkingDirectory());
    chromatDir = ResolveFolder(base, "chromat_dir/");
    phdDir = ResolveFolder(base, "phd_dir/");
    polyDir = ResolveFolder(base, "poly_dir/");
}

String SyntheticReadWriter::BaseFolder(const String& workingFolder)
{
    // Started inside a project's "edit_dir/", the files go into the project's
    // other folders.
    return Directory::WithoutLastFolder(workingFolder, String("edit_dir/"));
}

String SyntheticReadWriter::ResolveFolder(const String& base, const char* name)
{
    String folder = base + name;
    try {
        Directory::Check(folder.data, true, true);
    } catch (const Directory::Exception&) {
        return base;
    }
    return folder;
}

long long SyntheticReadWriter::MaxLetters()
{
    // The largest value in the layouts is the ABIF file's end, 296 + 8 samples;
    // it, and so every count and offset, must fit a signed 32-bit field.
    const long long maxSamples = (std::numeric_limits<std::int32_t>::max() - AbiHeaderSize) / 8;
    return maxSamples / LetterSpacing - 1;
}

bool SyntheticReadWriter::WriteSequence(const String& name, const String& text)
{
    String readName = name;
    if (referenceMode)
        readName.Append(refSuffix);
    // The read name becomes part of every output path and stands as one word
    // in the PHD and .poly files; a nameless record would make hidden files.
    if (name.length == 0 || !Directory::IsPlainFileName(readName)) {
        std::cerr << "\nERROR: invalid sequence name " << name << "\n";
        return false;
    }

    std::string letters;
    letters.reserve(static_cast<std::size_t>(text.length));
    for (int i = 0; i < text.length; ++i) {
        const int upper = std::toupper(static_cast<unsigned char>(text.data[i]));
        if (std::isalpha(upper))
            letters.push_back(static_cast<char>(upper));
    }
    if (static_cast<long long>(letters.size()) > MaxLetters()) {
        std::cerr << "\nERROR: sequence " << name << " is too long for a chromatogram file\n";
        return false;
    }

    String chromatName = readName;
    if (!abiFormat)
        chromatName.Append(".scf");
    const String chromatPath = chromatDir + chromatName;
    std::cout << "\nWriting chromat file " << chromatPath << std::endl;
    if (abiFormat)
        WriteAbif(chromatPath, letters);
    else
        WriteScf(chromatPath, letters);

    const String phdPath = phdDir + readName + ".phd.1";
    std::cout << "Writing " << phdPath << std::endl;
    WritePhd(phdPath, readName, chromatName, letters);

    if (!referenceMode) {
        const String polyPath = polyDir + readName + ".poly";
        std::cout << "Writing " << polyPath << std::endl;
        WritePoly(polyPath, readName, letters);
    }
    return true;
}

void SyntheticReadWriter::LaySamples(const std::string& letters, int channel, long long first,
                                     int count, unsigned char* out, int stride)
{
    const long long n = static_cast<long long>(letters.size());
    for (int k = 0; k < count; ++k) {
        const long long sample = first + k;
        const long long slot = sample / LetterSpacing;
        const int offset = static_cast<int>(sample % LetterSpacing);
        std::uint16_t value = 0;
        // The falling half of the peak of letter slot - 1 ...
        if (offset <= 6 && slot >= 1 && slot - 1 < n
            && ChannelOf(letters[static_cast<std::size_t>(slot - 1)]) == channel)
            value = PeakShape[static_cast<std::size_t>(offset + 6)];
        // ... and the rising half of the peak of letter slot; both give 32
        // at the sample where they meet.
        if (offset >= 6 && slot < n && ChannelOf(letters[static_cast<std::size_t>(slot)]) == channel)
            value = PeakShape[static_cast<std::size_t>(offset - 6)];
        PutInt16(out + k * stride, value);
    }
}

void SyntheticReadWriter::WriteScf(const String& path, const std::string& letters)
{
    const long long samples = SampleCount(letters);
    std::array<unsigned char, ScfHeaderSize> header = ScfHeaderTemplate;
    PutInt32(&header[4], static_cast<std::uint32_t>(samples));

    BeginFile(path);
    writer.WriteBytes(header.data(), ScfHeaderSize);
    // Point by point: the values of A, C, G and T of each sample.
    std::vector<unsigned char> block(static_cast<std::size_t>(SamplesPerBlock) * 8);
    for (long long first = 0; first < samples; first += SamplesPerBlock) {
        const int count = static_cast<int>(std::min<long long>(SamplesPerBlock, samples - first));
        for (int channel = 0; channel < 4; ++channel)
            LaySamples(letters, channel, first, count, block.data() + 2 * channel, 8);
        writer.WriteBytes(block.data(), count * 8);
    }
    EndFile();
}

void SyntheticReadWriter::WriteAbif(const String& path, const std::string& letters)
{
    const long long samples = SampleCount(letters);
    std::array<unsigned char, AbiHeaderSize> header = AbiHeaderTemplate;
    for (int k = 0; k < 4; ++k) {
        unsigned char* entry = &header[AbiDirectoryOffset + (AbiFirstDataEntry + k) * AbiEntrySize];
        PutInt32(entry + 12, static_cast<std::uint32_t>(samples));
        PutInt32(entry + 16, static_cast<std::uint32_t>(2 * samples));
        PutInt32(entry + 20, static_cast<std::uint32_t>(AbiHeaderSize + 2 * k * samples));
    }

    BeginFile(path);
    writer.WriteBytes(header.data(), AbiHeaderSize);
    // Channel by channel, the data of DATA 9, 10, 11 and 12.
    std::vector<unsigned char> block(static_cast<std::size_t>(SamplesPerBlock) * 2);
    for (int channel = 0; channel < 4; ++channel) {
        for (long long first = 0; first < samples; first += SamplesPerBlock) {
            const int count = static_cast<int>(std::min<long long>(SamplesPerBlock, samples - first));
            LaySamples(letters, channel, first, count, block.data(), 2);
            writer.WriteBytes(block.data(), count * 2);
        }
    }
    EndFile();
}

void SyntheticReadWriter::WritePhd(const String& path, const String& readName,
                                   const String& chromatName, const std::string& letters)
{
    const Tervalion::DateTime now;
    String text("BEGIN_SEQUENCE ");
    text.Append(readName);
    text.Append("\n\nBEGIN_COMMENT\nCHROMAT_FILE: ");
    text.Append(chromatName);
    text.Append("\nABI_THUMBPRINT: 0\nPHRED_VERSION: mimeTrace\nCALL_METHOD: mimeTrace\n"
                "QUALITY_LEVELS: 99\nTIME: ");
    text.Append(now.GetCTimeText());
    text.Append("\nTRACE_ARRAY_MIN_INDEX: 0\nTRACE_ARRAY_MAX_INDEX: ");
    text.Append(std::to_string(SampleCount(letters) - 1).c_str());
    text.Append("\nCHEM: unknown\nDYE: unknown\nEND_COMMENT\n\nBEGIN_DNA\n");

    BeginFile(path);
    writer.Write(text);
    String line;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        line.Assign(letters[i]);
        line.Append(' ');
        line.Append(quality);
        line.Append(' ');
        line.Append(std::to_string(PeakPosition(i)).c_str());
        line.Append('\n');
        writer.Write(line);
    }
    writer.Write("END_DNA\nEND_SEQUENCE");
    EndFile();
}

void SyntheticReadWriter::WritePoly(const String& path, const String& readName,
                                    const std::string& letters)
{
    static const char* const Amplitudes[5] = {
        "60000 0 0 0\n", "0 60000 0 0\n", "0 0 60000 0\n", "0 0 0 60000\n", "0 0 0 0\n"};

    BeginFile(path);
    writer.Write(readName + " 1 1 1 1 1\n");
    String line;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int channel = ChannelOf(letters[i]);
        line.Assign(letters[i]);
        line.Append(' ');
        line.Append(std::to_string(PeakPosition(i)).c_str());
        line.Append(" 300000 1 N  -1  -1 -1 ");
        line.Append(Amplitudes[channel < 0 ? 4 : channel]);
        writer.Write(line);
    }
    EndFile();
}

void SyntheticReadWriter::BeginFile(const String& path)
{
    if (!writer.Begin(path))
        FailFile();
}

void SyntheticReadWriter::EndFile()
{
    if (!writer.Commit())
        FailFile();
}

void SyntheticReadWriter::FailFile()
{
    writer.Discard();
    std::cerr << "\nERROR: can not write file " << writer.Target() << "\n";
    throw 1;
}

}  // namespace Mimetrace
