// Reads one chromatogram: SCF (versions 1, 2 and 3, one- or two-byte samples)
// or ABIF (at the start of the file or behind a 128-byte prefix), either one
// possibly gzip-compressed. It yields the four trace channels A, C, G, T, the
// called letters with their qualities and peak positions, and the name of the
// base-calling method.
//
// Nothing in a file is trusted: every count and offset is checked against the
// file's size in 64-bit arithmetic, and a trace that does not fit its file, or
// whose peaks lie outside the trace, is refused as a whole. Counts far beyond
// any instrument's (kMaxSamples, kMaxCalls) and decompressed files beyond
// kMaxDecompressedSize are refused before anything is allocated for them. The
// reader prints nothing; Open's result is its report, and systemError tells a
// failure of the system (no temporary file, no decompressor) from a bad trace.
#pragma once

#include <cstdint>
#include <vector>

#include "FileReader.h"
#include "String.h"
#include "Vector.h"

namespace Corvane {

using Tervalion::String;

class TraceReader : public Tervalion::FileReader {
public:
    static constexpr int kChannels = 4;   // A, C, G, T in this order
    // Limits of a trace: samples per channel, calls, and the size of a
    // compressed trace once decompressed. Real traces hold some ten thousand
    // samples, a thousand calls and a megabyte.
    static constexpr std::uint32_t kMaxSamples = std::uint32_t{1} << 24;
    static constexpr std::uint32_t kMaxCalls = std::uint32_t{1} << 20;
    static constexpr std::uint64_t kMaxDecompressedSize = std::uint64_t{1} << 28;

    // Nothing read yet: no samples, no calls, no call method.
    TraceReader();
    ~TraceReader();
    TraceReader(const TraceReader&) = delete;
    TraceReader& operator=(const TraceReader&) = delete;

    // ---- Reading (once per reader) ----
    // Reads the whole trace at path and closes the file; true when it was
    // read. A path ending in ".gz" (longer than that) names a compressed file
    // and loses its ".gz"; a missing path whose ".gz" form exists is read
    // compressed with the path left as it is. Fails for a missing file, an
    // unknown format, a failed decompression or a malformed trace; a failure
    // of the system itself also sets systemError.
    [[nodiscard]] bool Open(String& path);

    // ---- Reading in steps (what Open does, for a run on several threads) ----
    // Making and removing the temporary file change the list of files that
    // SIGINT and SIGTERM tidy, so those steps run on the thread that handles
    // the signals (the program's main thread); reading the trace changes no
    // such list and may run on any thread, once per reader.
    // Finds the file to read for path as Open does (path loses a ".gz"
    // ending and sourcePath names the file); false when there is none.
    [[nodiscard]] bool Locate(String& path);
    // Whether the file Locate found is compressed.
    bool IsCompressed() const { return compressed; }
    // Creates the empty temporary file for the decompressed copy of a
    // compressed trace; false, with systemError, when it cannot be made.
    [[nodiscard]] bool MakeTemporaryFile();
    // Reads the trace Locate found (a compressed one decompressed into the
    // temporary file made before) and closes it; true when it was read.
    [[nodiscard]] bool ReadLocated();
    // Removes the temporary file, when there is one.
    void RemoveTemporaryFile();

    // ---- Results (after a successful Open) ----
    // New copies of the channels A, C, G, T (sampleCount values each, freed by
    // the caller with delete[]) and the sample count.
    void GetTraces(std::uint16_t* out[kChannels], std::uint32_t& count) const;
    // False, outputs untouched, without calls. Otherwise letters and peaks
    // (baseCount + 1 entries, the last one sampleCount) are filled; qualities
    // too, and true, when some quality (as a signed byte) exceeds 9; else
    // qualities stays untouched and the result is false.
    [[nodiscard]] bool GetBases(String& letters, String& qualityBytes,
                                Tervalion::Vector<long>& peakList) const;

    // ---- The format readers behind Open; false for a malformed trace ----
    [[nodiscard]] bool ReadScf();
    [[nodiscard]] bool ReadAbif(std::uint32_t base);   // base: 0, or 128 behind a prefix

    // ---- The trace as read; the converter reads callMethod directly ----
    std::uint32_t sampleCount = 0;                       // samples per channel
    std::vector<std::uint16_t> channels[kChannels];      // A, C, G, T
    std::uint32_t baseCount = 0;                         // number of calls
    std::vector<char> bases;                             // letters as stored
    std::vector<unsigned char> qualities;                // one per call
    std::vector<std::uint32_t> peaks;                    // baseCount + 1, last == sampleCount
    String tempPath;                                     // decompressed copy, only during Open
    String callMethod;                                   // empty when the file names none
    String sourcePath;       // the file Open read or looked for, with its ".gz" when compressed
    // Empty, or why Open failed for a reason of the system rather than of the
    // trace: a temporary file that cannot be made or written, a decompressor
    // that cannot be started (with the system's reason).
    String systemError;

    // Big-endian integers from raw bytes.
    static std::uint32_t BigEndian32(const unsigned char* bytes)
    {
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    }
    static std::uint16_t BigEndian16(const unsigned char* bytes)
    {
        return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    }

private:
    struct AbifEntry;
    struct AbifEntries;

    bool ReadFile(const String& path);
    bool ReadFormat();
    bool Decompress();
    bool ReadScfSamples(std::uint32_t offset, bool version3, bool oneByte);
    bool ReadScfBases(std::uint32_t offset, bool version3);
    void ReadScfCallMethod(std::uint32_t offset);
    bool ReadAbifDirectory(std::uint32_t base, AbifEntries& entries);
    bool ReadAbifCalls(std::uint32_t base, const AbifEntries& entries);
    bool ReadAbifData(std::uint32_t base, const AbifEntry& entry, std::uint64_t width,
                      std::vector<unsigned char>& out);
    // Whether size bytes from offset lie inside the file.
    bool Fits(std::uint64_t offset, std::uint64_t size) const;
    // Exactly size bytes from offset; false when they are not all in the file.
    bool ReadExactly(std::uint64_t offset, void* out, std::uint64_t size);
    bool PeaksInsideTrace() const;

    // Copies the decompressor's output from input into output, at most
    // kMaxDecompressedSize bytes; false when it is longer or cannot be written.
    bool CopyDecompressed(int input, int output);

    std::uint64_t fileSize = 0;     // size of the file being read
    bool compressed = false;        // sourcePath is a compressed trace
    int tempOutput = -1;            // the temporary file, open for the decompressor's output
    bool tempCreated = false;       // tempPath names a file this reader made
    int tempTicket = -1;            // the temporary file's note for signals
};

}  // namespace Corvane
