// Fuzz target for the converter's chromatogram reader: the input is written to
// a temporary file of this process, read as a trace, and a trace that opens
// goes through what the converter takes from it and through the peak analysis.
// The file name never ends in ".gz", so the decompressor is never started.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../FuzzSupport.h"
#include "PeakAnalysis.h"
#include "String.h"
#include "TraceReader.h"
#include "Vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One input file for the whole run, removed when the fuzzer exits.
    static const std::string& input = FuzzSupport::MakeInputFile("TraceReaderFuzz");
    FuzzSupport::WriteInput(input, data, size);
    Corvane::TraceReader reader;
    Tervalion::String path(input.c_str());
    if (!reader.Open(path))
        return 0;

    std::uint16_t* channels[Corvane::TraceReader::kChannels] = {};
    std::uint32_t sampleCount = 0;
    reader.GetTraces(channels, sampleCount);
    Tervalion::String letters;
    Tervalion::String qualityBytes;
    Tervalion::Vector<long> peakList;
    // The converter analyses a trace only when it has calls; the qualities do
    // not change the analysis, so a trace without real qualities is analysed too.
    (void)reader.GetBases(letters, qualityBytes, peakList);
    if (letters.length > 0) {
        std::vector<long> peakArray(static_cast<std::size_t>(letters.length) + 1, 0);
        peakList.CopyTo(peakArray.data(), letters.length + 1);
        const Corvane::PeakAnalysis analysis(channels, sampleCount, letters.data,
                                             peakArray.data(),
                                             static_cast<std::size_t>(letters.length));
        long sum = 0;
        for (std::size_t b = 0; b < analysis.CallCount(); ++b) {
            sum += analysis.CalledArea(b) + analysis.SecondLetter(b) +
                   analysis.SecondPosition(b) + analysis.SecondArea(b);
            for (int k = 0; k < Corvane::PeakAnalysis::kChannelCount; ++k)
                sum += analysis.Position(k, b) + analysis.Height(k, b) + analysis.Area(k, b);
        }
        volatile long keep = sum;
        (void)keep;
    }
    for (std::uint16_t* channel : channels)
        delete[] channel;
    return 0;
}
