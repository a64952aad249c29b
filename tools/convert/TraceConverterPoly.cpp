// The .poly file of a converted trace: per call the called base with its peak
// position and area, the second base with its position and area, and the
// peak heights of the four channels.
#include "TraceConverter.h"

#include "OutputText.h"
#include "PeakAnalysis.h"

namespace Corvane {

void TraceConverter::PolyText(OutputText& text, const String& readName,
                              std::uint16_t* const channels[4], std::uint32_t sampleCount,
                              const String& letters, const long* peakArray)
{
    const std::size_t callCount = static_cast<std::size_t>(letters.length);
    const PeakAnalysis analysis(channels, sampleCount, letters.data, peakArray, callCount);

    // Twelve fields of at most 11 characters each per line.
    text = OutputText(static_cast<std::size_t>(readName.length) + 16 + 12 * 12 * callCount);
    text.Put(readName);
    text.Put(" 1 1 1 1 1\n");
    for (std::size_t b = 0; b < callCount; ++b) {
        text.Put(ShownLetter(letters.data[b]));
        text.Put(' ');
        text.PutNumber(peakArray[b]);
        text.Put(' ');
        text.PutNumber(analysis.CalledArea(b));
        text.Put(" 0 ");
        text.Put(analysis.SecondLetter(b));
        text.Put(' ');
        text.PutNumber(analysis.SecondPosition(b));
        text.Put(' ');
        text.PutNumber(analysis.SecondArea(b));
        text.Put(" 0");
        for (int k = 0; k < PeakAnalysis::kChannelCount; ++k) {
            text.Put(' ');
            text.PutNumber(analysis.Height(k, b));
        }
        text.Put('\n');
    }
}

}  // namespace Corvane
