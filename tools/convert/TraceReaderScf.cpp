// The SCF layouts: version 1/2 (interleaved sample points, 12-byte base
// records) and version 3 (one block per channel stored as second differences,
// base fields in columns).
#include <cstdint>
#include <vector>

#include "TraceReader.h"

namespace Corvane {

namespace {

constexpr std::uint64_t kScfHeaderSize = 128;

// The channel of a call's letter, upper or lower case; -1 for any other letter.
int ChannelOfCall(char letter)
{
    switch (letter) {
    case 'A': case 'a': return 0;
    case 'C': case 'c': return 1;
    case 'G': case 'g': return 2;
    case 'T': case 't': return 3;
    default: return -1;
    }
}

}  // namespace

bool TraceReader::ReadScf()
{
    callMethod.Clear();
    unsigned char header[kScfHeaderSize];
    if (!ReadExactly(0, header, kScfHeaderSize))
        return false;
    sampleCount = BigEndian32(header + 4);
    const std::uint32_t samplesOffset = BigEndian32(header + 8);
    baseCount = BigEndian32(header + 12);
    const std::uint32_t basesOffset = BigEndian32(header + 24);
    const std::uint32_t commentsSize = BigEndian32(header + 28);
    const std::uint32_t commentsOffset = BigEndian32(header + 32);
    const bool version3 = static_cast<signed char>(header[36]) > '2';
    const bool oneByte = BigEndian32(header + 40) == 1;
    if (sampleCount > kMaxSamples || baseCount > kMaxCalls)
        return false;

    if (!ReadScfSamples(samplesOffset, version3, oneByte) ||
        !ReadScfBases(basesOffset, version3) || !Fits(commentsOffset, commentsSize))
        return false;
    ReadScfCallMethod(commentsOffset);
    return true;
}

bool TraceReader::ReadScfSamples(std::uint32_t offset, bool version3, bool oneByte)
{
    const std::uint64_t width = oneByte ? 1 : 2;
    const std::uint64_t count = sampleCount;
    const std::uint64_t size = count * kChannels * width;
    if (!Fits(offset, size))
        return false;
    std::vector<unsigned char> raw(size);
    if (!ReadExactly(offset, raw.data(), size))
        return false;

    for (int k = 0; k < kChannels; ++k) {
        std::vector<std::uint16_t>& channel = channels[k];
        channel.assign(count, 0);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Interleaved points A C G T, or one whole block per channel.
            const std::uint64_t index = version3 ? k * count + i : i * kChannels + k;
            const unsigned char* value = raw.data() + index * width;
            channel[i] = oneByte ? value[0] : BigEndian16(value);
        }
        if (!version3)
            continue;
        // Two passes of running sums undo the second differences; they wrap
        // at the width of the stored values.
        for (int pass = 0; pass < 2; ++pass) {
            std::uint16_t sum = 0;
            for (std::uint64_t i = 0; i < count; ++i) {
                sum = static_cast<std::uint16_t>(sum + channel[i]);
                if (oneByte)
                    sum &= 0xff;
                channel[i] = sum;
            }
        }
    }
    return true;
}

bool TraceReader::ReadScfBases(std::uint32_t offset, bool version3)
{
    // Version 3 keeps its 3 spare bytes per base behind the letters; they are not read.
    const std::uint64_t count = baseCount;
    const std::uint64_t size = count * (version3 ? 9 : 12);
    if (!Fits(offset, size))
        return false;
    std::vector<unsigned char> raw(size);
    if (!ReadExactly(offset, raw.data(), size))
        return false;

    bases.assign(count, '\0');
    qualities.assign(count, 0);
    peaks.assign(count + 1, 0);
    for (std::uint64_t b = 0; b < count; ++b) {
        unsigned char probability[kChannels];
        if (version3) {
            peaks[b] = BigEndian32(raw.data() + 4 * b);
            for (int k = 0; k < kChannels; ++k)
                probability[k] = raw[4 * count + k * count + b];
            bases[b] = static_cast<char>(raw[8 * count + b]);
        } else {
            const unsigned char* record = raw.data() + 12 * b;
            peaks[b] = BigEndian32(record);
            for (int k = 0; k < kChannels; ++k)
                probability[k] = record[4 + k];
            bases[b] = static_cast<char>(record[8]);
        }
        const int own = ChannelOfCall(bases[b]);
        qualities[b] = own < 0 ? 0 : probability[own];
    }
    peaks[count] = sampleCount;
    return true;
}

void TraceReader::ReadScfCallMethod(std::uint32_t offset)
{
    if (!Seek(static_cast<int>(offset)))
        return;
    String line;
    while (ReadLine(line)) {
        if (line.StartsWith("BCAL=")) {
            callMethod.AssignFrom(line, 5);
            return;
        }
    }
}

}  // namespace Corvane
