// Chromatograms built byte by byte for the converter's tests: SCF 2.00 and
// 3.00 with one- or two-byte samples, ABIF at offset 0 or behind a 128-byte
// prefix, and gzip copies of any file.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace TraceFixtures {

// One trace as its file should describe it.
struct Trace {
    std::vector<std::uint16_t> channels[4];   // A, C, G, T; equal lengths
    std::string letters;                      // one per call
    std::vector<std::uint8_t> qualities;      // one per call
    std::vector<std::uint32_t> peaks;         // one per call
    std::string callMethod;
};

// A small trace: 5 calls over 60 samples, peaks where the letters say.
inline Trace SmallTrace()
{
    Trace trace;
    for (auto& channel : trace.channels) {
        channel.assign(60, 0);
    }
    trace.letters = "ACGTA";
    trace.qualities = {12, 30, 45, 7, 20};
    trace.peaks = {6, 18, 30, 42, 54};
    for (std::size_t b = 0; b < trace.letters.size(); ++b) {
        const int k = std::string("ACGT").find(trace.letters[b]);
        trace.channels[k][trace.peaks[b]] = static_cast<std::uint16_t>(200 + 10 * b);
        trace.channels[k][trace.peaks[b] - 1] = 90;
    }
    trace.channels[2][10] = 3;   // some values in other channels
    trace.channels[3][59] = 250;
    trace.callMethod = "KB.bcp";
    return trace;
}

// A trace of n calls, quality 30 each, 12 samples apart.
inline Trace LongTrace(std::size_t n)
{
    Trace trace;
    for (auto& channel : trace.channels) {
        channel.assign(12 * n + 12, 0);
    }
    for (std::size_t b = 0; b < n; ++b) {
        trace.letters += "ACGT"[b % 4];
        trace.qualities.push_back(30);
        trace.peaks.push_back(static_cast<std::uint32_t>(12 * b + 6));
        trace.channels[b % 4][12 * b + 6] = 500;
    }
    trace.callMethod = "KB.bcp 1.2";
    return trace;
}

inline void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

inline void Put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

inline void Set32(std::string& out, std::size_t at, std::uint32_t value)
{
    std::string bytes;
    Put32(bytes, value);
    out.replace(at, 4, bytes);
}

inline int ChannelOf(char letter)
{
    const std::string::size_type k = std::string("ACGTacgt").find(letter);
    return k == std::string::npos ? -1 : static_cast<int>(k % 4);
}

// Offsets of the SCF header fields.
enum ScfField : std::size_t {
    kScfSamples = 4, kScfSamplesOffset = 8, kScfBases = 12, kScfBasesOffset = 24,
    kScfCommentsSize = 28, kScfCommentsOffset = 32, kScfVersion = 36, kScfSampleSize = 40
};

// An SCF file of version "<version>.00" (above 2: the version 3 layout) with
// the sample size given (1: one byte, else two bytes). The call's
// own channel holds its quality as probability, the other channels 1; a call
// that is no base letter has 77 in every channel.
inline std::string MakeScf(const Trace& trace, char version, int sampleSize)
{
    const std::uint32_t samples = static_cast<std::uint32_t>(trace.channels[0].size());
    const std::uint32_t calls = static_cast<std::uint32_t>(trace.letters.size());
    const bool v3 = version > '2';
    std::string data;
    auto putSample = [&](std::uint16_t value) {
        if (sampleSize == 1) {
            data.push_back(static_cast<char>(value & 0xff));
        } else {
            Put16(data, value);
        }
    };
    if (v3) {
        const std::uint16_t mask = sampleSize == 1 ? 0xff : 0xffff;
        for (const auto& channel : trace.channels) {
            // Second differences, wrapping at the sample width.
            std::uint16_t previous = 0, previousDelta = 0;
            for (std::uint16_t value : channel) {
                const std::uint16_t delta = static_cast<std::uint16_t>((value - previous) & mask);
                putSample(static_cast<std::uint16_t>((delta - previousDelta) & mask));
                previous = value;
                previousDelta = delta;
            }
        }
    } else {
        for (std::uint32_t i = 0; i < samples; ++i) {
            for (const auto& channel : trace.channels) {
                putSample(channel[i]);
            }
        }
    }
    const std::uint32_t basesOffset = 128 + static_cast<std::uint32_t>(data.size());
    auto probability = [&](std::uint32_t b, int k) {
        const int own = ChannelOf(trace.letters[b]);
        return static_cast<char>(own < 0 ? 77 : own == k ? trace.qualities[b] : 1);
    };
    if (v3) {
        for (std::uint32_t b = 0; b < calls; ++b) Put32(data, trace.peaks[b]);
        for (int k = 0; k < 4; ++k) {
            for (std::uint32_t b = 0; b < calls; ++b) data.push_back(probability(b, k));
        }
        data += trace.letters;
        data.append(3 * calls, '\0');
    } else {
        for (std::uint32_t b = 0; b < calls; ++b) {
            Put32(data, trace.peaks[b]);
            for (int k = 0; k < 4; ++k) data.push_back(probability(b, k));
            data.push_back(trace.letters[b]);
            data.append(3, '\0');
        }
    }
    const std::uint32_t commentsOffset = 128 + static_cast<std::uint32_t>(data.size());
    const std::string comments = "NAME=x\nBCAL=" + trace.callMethod + "\nDATE=now\n";
    data += comments;

    std::string out = ".scf";
    Put32(out, samples);
    Put32(out, 128);
    Put32(out, calls);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, basesOffset);
    Put32(out, static_cast<std::uint32_t>(comments.size()));
    Put32(out, commentsOffset);
    out += std::string(1, version) + ".00";
    Put32(out, static_cast<std::uint32_t>(sampleSize));
    out.resize(128, '\0');
    return out + data;
}

// One ABIF directory entry and its data.
struct AbifEntry {
    std::string name;
    std::int32_t number;
    std::uint16_t type;
    std::uint16_t elementSize;
    std::uint32_t elements;
    std::string data;
};

// The entries of a trace whose DATA 9 + k holds the channel of order[k].
inline std::vector<AbifEntry> AbifEntries(const Trace& trace, const std::string& order)
{
    std::vector<AbifEntry> entries;
    std::string raw;
    for (int i = 0; i < 10; ++i) Put16(raw, static_cast<std::uint16_t>(i * 1000));
    entries.push_back({"DATA", 1, 4, 2, 10, raw});   // raw data: not read
    for (int k = 0; k < 4; ++k) {
        const auto& channel = trace.channels[ChannelOf(order[k])];
        std::string bytes;
        for (std::uint16_t value : channel) Put16(bytes, value);
        entries.push_back({"DATA", 9 + k, 4, 2, static_cast<std::uint32_t>(channel.size()), bytes});
    }
    entries.push_back({"FWO_", 1, 2, 1, 4, order});
    const std::uint32_t calls = static_cast<std::uint32_t>(trace.letters.size());
    entries.push_back({"PBAS", 1, 2, 1, calls, trace.letters});
    entries.push_back({"PBAS", 2, 2, 1, 1, "X"});   // the other call set: not read
    entries.push_back({"PCON", 1, 2, 1, calls,
                       std::string(trace.qualities.begin(), trace.qualities.end())});
    std::string locations;
    for (std::uint32_t peak : trace.peaks) Put16(locations, static_cast<std::uint16_t>(peak));
    entries.push_back({"PLOC", 1, 4, 2, calls, locations});
    entries.push_back({"SPAC", 2, 18, 1, static_cast<std::uint32_t>(trace.callMethod.size() + 1),
                       std::string(1, static_cast<char>(trace.callMethod.size())) + trace.callMethod});
    return entries;
}

inline AbifEntry* FindEntry(std::vector<AbifEntry>& entries, const std::string& name, int number)
{
    for (AbifEntry& entry : entries) {
        if (entry.name == name && entry.number == number) return &entry;
    }
    return nullptr;
}

// The ABIF bytes: header, data blocks, directory; behind 128 bytes of
// something else when prefixed. Data of 4 bytes or less stands in the entry.
inline std::string MakeAbif(const std::vector<AbifEntry>& entries, bool prefixed,
                            std::uint16_t entrySize = 28)
{
    std::string blocks;
    std::string directory;
    for (const AbifEntry& entry : entries) {
        std::string record = entry.name.substr(0, 4);
        Put32(record, static_cast<std::uint32_t>(entry.number));
        Put16(record, entry.type);
        Put16(record, entry.elementSize);
        Put32(record, entry.elements);
        Put32(record, static_cast<std::uint32_t>(entry.data.size()));
        if (entry.data.size() <= 4) {
            record += entry.data;
            record.resize(24, '\0');
        } else {
            Put32(record, static_cast<std::uint32_t>(128 + blocks.size()));
            blocks += entry.data;
        }
        Put32(record, 0);
        record.resize(entrySize, '\0');
        directory += record;
    }
    std::string out = "ABIF";
    Put16(out, 101);
    out += "tdir";
    Put32(out, 1);
    Put16(out, 1023);
    Put16(out, entrySize);
    Put32(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, static_cast<std::uint32_t>(128 + blocks.size()));
    Put32(out, 0);
    out.resize(128, '\0');
    out += blocks + directory;
    return prefixed ? std::string(128, 'm') + out : out;
}

inline std::string MakeAbif(const Trace& trace, const std::string& order, bool prefixed)
{
    return MakeAbif(AbifEntries(trace, order), prefixed);
}

// The gzip form of the bytes, made by the system's gzip.
inline std::string Gzip(const std::string& bytes)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "plain", bytes);
    const std::string packed = dir / "packed";
    const pid_t child = fork();
    if (child == 0) {
        if (freopen(packed.c_str(), "w", stdout) == nullptr) _exit(126);
        execlp("gzip", "gzip", "-c", "-n", (dir / "plain").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return TestSupport::ReadFile(packed);
}

// The PHD file the converter should write for a trace, with its TIME line
// left out (the caller compares every other line).
inline std::string ExpectedPhd(const std::string& read, const Trace& trace,
                               const std::string& method, std::uint32_t sampleCount)
{
    std::string text = "BEGIN_SEQUENCE " + read + "\n\nBEGIN_COMMENT\nCHROMAT_FILE: " + read +
                       "\nABI_THUMBPRINT: 0\nPHRED_VERSION: corvane\nCALL_METHOD: " + method +
                       "\nQUALITY_LEVELS: 99\nTRACE_ARRAY_MIN_INDEX: 0\nTRACE_ARRAY_MAX_INDEX: " +
                       std::to_string(sampleCount - 1) +
                       "\nCHEM: term\nDYE: big\nEND_COMMENT\n\nBEGIN_DNA\n";
    for (std::size_t b = 0; b < trace.letters.size(); ++b) {
        text += std::string(1, trace.letters[b]) + " " + std::to_string(trace.qualities[b]) + " " +
                std::to_string(trace.peaks[b]) + "\n";
    }
    return text + "END_DNA\nEND_SEQUENCE\n";
}

// The text without its "TIME: " line, which must be there exactly once and
// hold a ctime text (24 characters).
inline std::string WithoutTime(const std::string& phd, bool* timeFound)
{
    std::string out;
    int found = 0;
    std::size_t start = 0;
    while (start < phd.size()) {
        std::size_t end = phd.find('\n', start);
        end = end == std::string::npos ? phd.size() : end + 1;
        const std::string line = phd.substr(start, end - start);
        if (line.rfind("TIME: ", 0) == 0 && line.size() == 6 + 24 + 1) {
            ++found;
        } else {
            out += line;
        }
        start = end;
    }
    *timeFound = found == 1;
    return out;
}

}  // namespace TraceFixtures
