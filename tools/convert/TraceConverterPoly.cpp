// The .poly file of a converted trace: per call the called base with its peak
// position and area, the second base with its position and area, and the
// peak heights of the four channels.
#include "TraceConverter.h"

#include <string>

#include "OutputFile.h"
#include "PeakAnalysis.h"

namespace Corvane {

bool TraceConverter::WritePolyFile(OutputFile& file, const String& readName,
                                   std::uint16_t* const channels[4],
                                   std::uint32_t sampleCount, const String& letters,
                                   const long* peakArray) {
    const std::size_t callCount = static_cast<std::size_t>(letters.length);
    const PeakAnalysis analysis(channels, sampleCount, letters.data, peakArray, callCount);

    std::string text;
    text.reserve(readName.length + 16 + 64 * callCount);
    text += readName.data;
    text += " 1 1 1 1 1\n";
    for (std::size_t b = 0; b < callCount; ++b) {
        text += ShownLetter(letters.data[b]);
        text += ' ';
        AppendNumber(text, peakArray[b]);
        text += ' ';
        AppendNumber(text, analysis.CalledArea(b));
        text += " 0 ";
        text += analysis.SecondLetter(b);
        text += ' ';
        AppendNumber(text, analysis.SecondPosition(b));
        text += ' ';
        AppendNumber(text, analysis.SecondArea(b));
        text += " 0";
        for (int k = 0; k < PeakAnalysis::kChannelCount; ++k) {
            text += ' ';
            AppendNumber(text, analysis.Height(k, b));
        }
        text += '\n';
    }
    if (!file.Begin(polyPath + readName + ".poly")) {
        return false;
    }
    file.WriteBytes(text.data(), static_cast<int>(text.size()));
    return file.Finish();
}

}  // namespace Corvane
