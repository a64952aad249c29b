// The ABIF layout: a header with the directory's own entry, a directory of
// 28-byte (or larger) entries, and the data blocks they point to. Every offset
// counts from the ABIF header, which stands at byte 0 or behind a 128-byte
// prefix.
#include <cstdint>
#include <cstring>
#include <vector>

#include "TraceReader.h"

namespace Corvane {

namespace {

// ReadAbifDirectory reads this many bytes of each entry, however large the stride between entries
// is.
constexpr std::uint64_t kEntrySize = 28;

// The index of letter in "ACGT", or -1.
int ChannelOfLetter(unsigned char letter)
{
    // strchr also matches the terminating zero, at index 4. Without the test for '\0' below, a
    // zero byte would index past the four channels.
    const char* found = std::strchr("ACGT", letter);
    return letter != '\0' && found != nullptr ? static_cast<int>(found - "ACGT") : -1;
}

}  // namespace

// What the reader keeps of one directory entry.
struct TraceReader::AbifEntry {
    // raw must hold at least 24 bytes. The field at 20 is kept both as a number and as bytes,
    // because ReadAbifData decides from dataSize which of the two applies.
    static AbifEntry Decode(const unsigned char* raw)
    {
        AbifEntry entry;
        entry.seen = true;
        entry.elements = BigEndian32(raw + 12);
        entry.dataSize = BigEndian32(raw + 16);
        entry.offset = BigEndian32(raw + 20);
        std::memcpy(entry.inlineData, raw + 20, 4);
        return entry;
    }

    bool seen = false;
    std::uint32_t elements = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t offset = 0;           // the data offset field as a number
    unsigned char inlineData[4] = {};   // the same field as bytes: the data itself when it fits
};

struct TraceReader::AbifEntries {
    AbifEntry order;         // FWO_ 1
    AbifEntry data[kChannels]; // DATA 9 to 12
    AbifEntry letters;       // PBAS 1
    AbifEntry quality;       // PCON 1
    AbifEntry locations;     // PLOC 1
    AbifEntry caller;        // SPAC 2
};

// Members are filled step by step, so after false they may hold part of a trace. The samples come
// before the calls because ReadAbifCalls ends the peak list with sampleCount.
bool TraceReader::ReadAbif(std::uint32_t base)
{
    callMethod.Clear();
    baseCount = 0;
    AbifEntries entries;
    if (!ReadAbifDirectory(base, entries))
        return false;

    // The channel order must name each of A, C, G and T once.
    const AbifEntry& order = entries.order;
    if (!order.seen || order.dataSize != 4)
        return false;
    int channelOfSlot[kChannels];
    bool named[kChannels] = {false, false, false, false};
    for (int k = 0; k < kChannels; ++k) {
        // With the order "GATC", DATA 9 goes to channel 2, DATA 10 to 0, DATA 11 to 3 and DATA 12
        // to 1.
        channelOfSlot[k] = ChannelOfLetter(order.inlineData[k]);
        if (channelOfSlot[k] < 0 || named[channelOfSlot[k]])
            return false;
        named[channelOfSlot[k]] = true;
    }

    // An absent DATA entry counts zero elements, so it differs from the others here; if all four
    // are absent, the zero check below refuses the trace.
    for (int k = 0; k < kChannels; ++k) {
        if (entries.data[k].elements != entries.data[0].elements)
            return false;
    }
    sampleCount = entries.data[0].elements;
    if (sampleCount == 0 || sampleCount > kMaxSamples)
        return false;
    for (int k = 0; k < kChannels; ++k) {
        std::vector<unsigned char> raw;
        if (!ReadAbifData(base, entries.data[k], 2, raw))
            return false;
        std::vector<std::uint16_t>& channel = channels[channelOfSlot[k]];
        channel.assign(sampleCount, 0);
        for (std::uint32_t i = 0; i < sampleCount; ++i)
            channel[i] = BigEndian16(raw.data() + 2 * i);
    }

    if (!ReadAbifCalls(base, entries))
        return false;

    const AbifEntry& caller = entries.caller;
    if (caller.seen && caller.elements > 0) {
        // A length-prefixed text: the byte at the offset is its length.
        std::vector<unsigned char> raw;
        if (!ReadAbifData(base, caller, 1, raw))
            return false;
        // The element count includes the length byte, so four elements give three characters. With
        // at least one element raw is never empty, and the length cannot fall below zero.
        callMethod.AssignBytes(reinterpret_cast<const char*>(raw.data()) + 1,
                               static_cast<int>(raw.size()) - 1);
    }
    return true;
}

bool TraceReader::ReadAbifDirectory(std::uint32_t base, AbifEntries& entries)
{
    // The directory's own entry starts at byte 6, so its count at 18 and offset at 26 correspond
    // to 12 and 20 in Decode.
    unsigned char header[34];
    if (!ReadExactly(base, header, sizeof header))
        return false;
    const std::uint64_t entrySize = BigEndian16(header + 16);
    const std::uint64_t entryCount = BigEndian32(header + 18);
    const std::uint64_t start = std::uint64_t{base} + BigEndian32(header + 26);
    // The product stays below 2^48, so it cannot wrap. The minimum size also rules out a stride of
    // zero, with which any entry count would fit the file.
    if (entrySize < kEntrySize || !Fits(start, entryCount * entrySize))
        return false;

    for (std::uint64_t i = 0; i < entryCount; ++i) {
        unsigned char raw[kEntrySize];
        if (!ReadExactly(start + i * entrySize, raw, kEntrySize))
            return false;
        const std::int32_t number = static_cast<std::int32_t>(BigEndian32(raw + 4));
        const AbifEntry entry = AbifEntry::Decode(raw);
        // When a tag and number occur twice, the later accepted entry replaces the earlier one.
        if (std::memcmp(raw, "FWO_", 4) == 0 && number == 1) {
            if (entry.dataSize == 4)
                entries.order = entry;
        } else if (std::memcmp(raw, "DATA", 4) == 0 && number >= 9 && number <= 12) {
            // An entry of four bytes or less is passed over, which leaves its slot as it was.
            if (entry.dataSize > 4)
                entries.data[number - 9] = entry;
        } else if (std::memcmp(raw, "PBAS", 4) == 0 && number == 1) {
            entries.letters = entry;
        } else if (std::memcmp(raw, "PCON", 4) == 0 && number == 1) {
            entries.quality = entry;
        } else if (std::memcmp(raw, "PLOC", 4) == 0 && number == 1) {
            entries.locations = entry;
        } else if (std::memcmp(raw, "SPAC", 4) == 0 && number == 2) {
            entries.caller = entry;
        }
    }
    // Missing tags are no failure here; ReadAbif and ReadAbifCalls decide which ones they need.
    return true;
}

bool TraceReader::ReadAbifCalls(std::uint32_t base, const AbifEntries& entries)
{
    // A trace without calls is still read successfully; GetBases then returns false.
    baseCount = entries.letters.seen ? entries.letters.elements : 0;
    if (baseCount == 0)
        return true;
    if (baseCount > kMaxCalls)
        return false;
    // The three lists are indexed by the same call number, so their lengths must agree.
    if (entries.quality.elements != baseCount || entries.locations.elements != baseCount ||
        !entries.quality.seen || !entries.locations.seen)
        return false;

    std::vector<unsigned char> letters, quality, locations;
    if (!ReadAbifData(base, entries.letters, 1, letters) ||
        !ReadAbifData(base, entries.quality, 1, quality) ||
        !ReadAbifData(base, entries.locations, 2, locations))
        return false;
    bases.assign(letters.begin(), letters.end());
    qualities.assign(quality.begin(), quality.end());
    peaks.assign(std::uint64_t{baseCount} + 1, 0);
    for (std::uint32_t b = 0; b < baseCount; ++b)
        peaks[b] = BigEndian16(locations.data() + 2 * b);
    // The extra last entry closes the list and is not a call; PeaksInsideTrace leaves it out,
    // since it equals sampleCount.
    peaks[baseCount] = sampleCount;
    return true;
}

bool TraceReader::ReadAbifData(std::uint32_t base, const AbifEntry& entry, std::uint64_t width,
                               std::vector<unsigned char>& out)
{
    // The size comes from the element count, while dataSize only selects where the bytes lie. Two
    // locations of width 2 make 4 bytes and can lie inline; three make 6 and are refused if
    // dataSize says 4.
    const std::uint64_t size = entry.elements * width;
    if (entry.dataSize <= 4) {
        // Small data lives in the entry's own offset field.
        if (size > 4)
            return false;
        out.assign(entry.inlineData, entry.inlineData + size);
        return true;
    }
    const std::uint64_t offset = std::uint64_t{base} + entry.offset;
    // Checked before out is sized, so a false count cannot allocate more than the file's length.
    if (!Fits(offset, size))
        return false;
    out.assign(size, 0);
    return ReadExactly(offset, out.data(), size);
}

}  // namespace Corvane
