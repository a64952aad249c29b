// The .poly file of a converted trace: per call the called base with its peak
// position and area, the second base with its position and area, and the
// peak heights of the four channels.
#include "TraceConverter.h"

#include <string>

#include "OutputFile.h"
#include "PeakAnalysis.h"

namespace Corvane {

namespace {

void AppendNumber(std::string& text, long value) {
    text += std::to_string(value);
}

}  // namespace

bool TraceConverter::WritePolyFile(OutputFile& file, const String& readName,
                                   std::uint16_t* const channels[4],
                                   std::uint32_t sampleCount, const String& letters,
                                   const long* peakArray) {
    const std::size_t callCount = static_cast<std::size_t>(letters.length);
    const PeakAnalysis analysis(channels, sampleCount, letters.data, peakArray, callCount);

    if (!file.Begin(polyPath + readName + ".poly")) {
        return false;
    }
    file.Write(readName);
    file.WriteLine(" 1 1 1 1 1");
    std::string line;
    for (std::size_t b = 0; b < callCount; ++b) {
        line.clear();
        line += ShownLetter(letters.data[b]);
        line += ' ';
        AppendNumber(line, peakArray[b]);
        line += ' ';
        AppendNumber(line, analysis.CalledArea(b));
        line += " 0 ";
        line += analysis.SecondLetter(b);
        line += ' ';
        AppendNumber(line, analysis.SecondPosition(b));
        line += ' ';
        AppendNumber(line, analysis.SecondArea(b));
        line += " 0";
        for (int k = 0; k < PeakAnalysis::kChannelCount; ++k) {
            line += ' ';
            AppendNumber(line, analysis.Height(k, b));
        }
        line += '\n';
        file.WriteBytes(line.data(), static_cast<int>(line.size()));
    }
    return file.Finish();
}

}  // namespace Corvane
