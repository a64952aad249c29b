// The peak analysis behind a read's .poly file: at every base call, the
// position, height and area of each trace channel's peak and the strongest
// other base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvane {

class PeakAnalysis {
public:
    static constexpr int kChannelCount = 4;   // A, C, G, T in this order

    // Analyses one trace. The four channels (A, C, G, T; sampleCount samples
    // each) are changed in place: stretched so that the largest sample becomes
    // 65280, then equalised by the channels' average peak heights. letters has
    // callCount called letters; peaks has callCount + 1 sample positions, the
    // last one the end of the trace. Never fails: positions outside the trace
    // read as zero samples.
    PeakAnalysis(std::uint16_t* const channels[kChannelCount], std::uint32_t sampleCount,
                 const char* letters, const long* peaks, std::size_t callCount);

    // Results per call (call < CallCount()) and channel (0..3 for A, C, G, T).
    std::size_t CallCount() const { return callCount; }
    // The channel's highest peak in the call's stretch of trace; 0 without one.
    long Position(int channel, std::size_t call) const;
    // The channel's height at Position; 0 without a peak.
    std::int32_t Height(int channel, std::size_t call) const;
    // The call's share of the area of the channel's run of non-zero samples,
    // saturated at 2147483647; 0 when the trace is too short to equalise.
    std::int32_t Area(int channel, std::size_t call) const;
    // Area of the called letter's channel; 0 for a letter other than A, C, G, T.
    std::int32_t CalledArea(std::size_t call) const;
    // The other channel with the highest peak, as its letter; 'N' for none.
    char SecondLetter(std::size_t call) const;
    // Peak position and area of the second letter's channel; 0 for 'N'.
    long SecondPosition(std::size_t call) const;
    std::int32_t SecondArea(std::size_t call) const;

    // The channel's average peak height on the summed trace's peaks, before
    // equalisation; 0 when no peak of the window went to the channel.
    std::int32_t Average(int channel) const { return average[channel]; }

    // Channel index of a called letter (upper case A, C, G, T), else -1.
    static int ChannelOf(char letter);

private:
    struct Trace {
        std::uint16_t* const* channels;
        std::uint32_t sampleCount;
        std::uint32_t At(int channel, long sample) const;
    };

    void Rescale(const Trace& trace);
    void MeasureAverages(const Trace& trace);
    void Equalise(const Trace& trace);
    void FindPeaks(const Trace& trace, const char* letters, const long* peaks);
    void ShareAreas(const Trace& trace);
    void ChooseSecondBases();
    std::size_t Index(int channel, std::size_t call) const { return channel * callCount + call; }

    std::size_t callCount;
    std::int32_t average[kChannelCount] = {0, 0, 0, 0};
    std::vector<long> position;          // per channel and call, Index()
    std::vector<std::int32_t> height;    // per channel and call
    std::vector<std::int32_t> area;      // per channel and call
    std::vector<int> ownChannel;         // per call, -1 for other letters
    std::vector<int> secondChannel;      // per call, -1 for 'N'
};

}  // namespace Corvane
