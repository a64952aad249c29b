#include "PeakAnalysis.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Corvane {

namespace {

constexpr const char* kLetters = "ACGT";

// The largest sample after the overall rescaling.
constexpr double kFullScale = 65280.0;

// The channel averages are measured on the peaks of the summed trace inside
// this window of samples (the middle of a typical read, away from its noisy
// start and its fading end).
constexpr long kWindowFirst = 1499;
constexpr long kWindowEnd = 2500;   // one past the last sample summed

// Area shares are scaled down by 2^14 so that typical areas fit comfortably.
constexpr double kAreaScale = 0.00006103515625;

constexpr std::int32_t kAreaLimit = 2147483647;

std::int32_t SaturatedArea(double value) {
    if (!(value < static_cast<double>(kAreaLimit))) {
        return kAreaLimit;
    }
    return static_cast<std::int32_t>(value);
}

// The peak candidates of one channel: a sample counts with its own value when
// it stands out from its neighbours (2m - l - r > 3), else as 0. A tree of
// maxima answers "the first of the highest candidates in a stretch" in
// logarithmic time, so that calls whose stretches overlap (peak positions out
// of order) cost no more than calls in order.
class PeakCandidates {
public:
    explicit PeakCandidates(std::vector<std::int32_t> values)
        : values(std::move(values)), leaves(this->values.size()), best(2 * leaves, 0) {
        for (std::size_t i = 0; i < leaves; ++i) {
            best[leaves + i] = static_cast<std::uint32_t>(i);
        }
        for (std::size_t i = leaves; i-- > 1;) {
            best[i] = Better(best[2 * i], best[2 * i + 1]);
        }
    }

    // The first sample of the highest value among first..last (first <= last,
    // both inside the channel).
    std::uint32_t Highest(std::uint32_t first, std::uint32_t last) const {
        std::uint32_t result = first;
        for (std::size_t l = first + leaves, r = last + leaves + 1; l < r; l /= 2, r /= 2) {
            if (l % 2 == 1) {
                result = Better(result, best[l++]);
            }
            if (r % 2 == 1) {
                result = Better(result, best[--r]);
            }
        }
        return result;
    }

    std::int32_t Value(std::uint32_t sample) const { return values[sample]; }

private:
    // The higher sample, the earlier one of two equal ones.
    std::uint32_t Better(std::uint32_t a, std::uint32_t b) const {
        if (values[a] != values[b]) {
            return values[a] > values[b] ? a : b;
        }
        return std::min(a, b);
    }

    std::vector<std::int32_t> values;
    std::size_t leaves;
    std::vector<std::uint32_t> best;   // per tree node: the sample it stands for
};

}  // namespace

int PeakAnalysis::ChannelOf(char letter) {
    switch (letter) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return -1;
    }
}

std::uint32_t PeakAnalysis::Trace::At(int channel, long sample) const {
    if (sample < 0 || sample >= static_cast<long>(sampleCount)) {
        return 0;
    }
    return channels[channel][sample];
}

PeakAnalysis::PeakAnalysis(std::uint16_t* const channels[kChannelCount],
                           std::uint32_t sampleCount, const char* letters, const long* peaks,
                           std::size_t callCount)
    : callCount(callCount),
      position(kChannelCount * callCount, 0),
      height(kChannelCount * callCount, 0),
      area(kChannelCount * callCount, 0),
      ownChannel(callCount, -1),
      secondChannel(callCount, -1) {
    const Trace trace{channels, sampleCount};
    Rescale(trace);
    MeasureAverages(trace);
    Equalise(trace);
    FindPeaks(trace, letters, peaks);
    ShareAreas(trace);
    ChooseSecondBases();
}

// Stretches the whole trace so that its largest sample becomes full scale.
void PeakAnalysis::Rescale(const Trace& trace) {
    std::uint32_t largest = 0;
    for (int k = 0; k < kChannelCount; ++k) {
        for (std::uint32_t i = 0; i < trace.sampleCount; ++i) {
            largest = std::max<std::uint32_t>(largest, trace.channels[k][i]);
        }
    }
    const double factor = largest == 0 ? 1.0 : kFullScale / largest;
    for (int k = 0; k < kChannelCount; ++k) {
        for (std::uint32_t i = 0; i < trace.sampleCount; ++i) {
            trace.channels[k][i] = static_cast<std::uint16_t>(factor * trace.channels[k][i]);
        }
    }
}

// Every strict local maximum of the summed trace inside the window counts
// for the channel that is highest there; a channel's average is the integer
// mean of its counted heights. The sum is kept wide: four full-scale
// channels pass 16 bits, and a wrapped sum would turn peaks into dips.
void PeakAnalysis::MeasureAverages(const Trace& trace) {
    const long end = std::min<long>(trace.sampleCount, kWindowEnd);
    std::uint32_t summed[kWindowEnd - kWindowFirst] = {};
    for (long i = kWindowFirst; i < end; ++i) {
        summed[i - kWindowFirst] =
            trace.At(0, i) + trace.At(1, i) + trace.At(2, i) + trace.At(3, i);
    }
    std::int32_t count[kChannelCount] = {0, 0, 0, 0};
    std::int32_t total[kChannelCount] = {0, 0, 0, 0};
    for (long i = kWindowFirst + 1; i <= end - 2; ++i) {
        const std::uint32_t here = summed[i - kWindowFirst];
        if (!(summed[i - 1 - kWindowFirst] < here && summed[i + 1 - kWindowFirst] < here)) {
            continue;
        }
        int highest = -1;
        std::uint32_t highestValue = 0;
        for (int k = 0; k < kChannelCount; ++k) {
            if (trace.At(k, i) > highestValue) {
                highest = k;
                highestValue = trace.At(k, i);
            }
        }
        if (highest >= 0) {
            count[highest] += 1;
            total[highest] += static_cast<std::int32_t>(highestValue);
        }
    }
    for (int k = 0; k < kChannelCount; ++k) {
        average[k] = count[k] > 0 ? total[k] / count[k] : 0;
    }
}

// Scales every channel with counted peaks down to the smallest average, so
// that the four dyes compare on one scale.
void PeakAnalysis::Equalise(const Trace& trace) {
    std::int32_t smallest = 0;
    for (int k = 0; k < kChannelCount; ++k) {
        if (average[k] > 0 && (smallest == 0 || average[k] < smallest)) {
            smallest = average[k];
        }
    }
    if (smallest == 0) {
        return;
    }
    for (int k = 0; k < kChannelCount; ++k) {
        if (average[k] <= 0) {
            continue;
        }
        const double factor = static_cast<double>(smallest) / average[k];
        for (std::uint32_t i = 0; i < trace.sampleCount; ++i) {
            trace.channels[k][i] = static_cast<std::uint16_t>(factor * trace.channels[k][i]);
        }
    }
}

// The stretch of a call runs from halfway after the previous call's peak to
// halfway before the next one; the highest sample in it that stands out from
// its neighbours (2m - l - r > 3) is the channel's peak, the first of equal
// ones. The called letter's channel falls back to the call's own position
// when its stretch has no such peak.
//
// Calls in order have stretches that together cover the trace about once, so
// each stretch is simply scanned. Calls out of order can make every stretch
// span much of the trace; then a tree of maxima answers each stretch in
// logarithmic time. Both find the same peak.
void PeakAnalysis::FindPeaks(const Trace& trace, const char* letters, const long* peaks) {
    const long lastSample = static_cast<long>(trace.sampleCount) - 1;
    std::vector<long> first(callCount);
    std::vector<long> last(callCount);
    std::uint64_t scanned = 0;
    for (std::size_t b = 0; b < callCount; ++b) {
        ownChannel[b] = ChannelOf(letters[b]);
        const long start = b == 0 ? peaks[0] / 2 : (peaks[b - 1] + peaks[b]) / 2;
        const long end = (peaks[b] + peaks[b + 1]) / 2;
        // Samples outside the trace are zero and can never be taken.
        first[b] = std::max(start + 1, 0L);
        last[b] = std::min(end - 1, lastSample);
        if (first[b] <= last[b]) {
            scanned += static_cast<std::uint64_t>(last[b] - first[b] + 1);
        }
    }
    const bool scanStretches = scanned <= 2 * static_cast<std::uint64_t>(trace.sampleCount);
    for (int k = 0; k < kChannelCount; ++k) {
        const std::uint16_t* samples = trace.channels[k];
        std::unique_ptr<PeakCandidates> candidates;
        if (!scanStretches) {
            std::vector<std::int32_t> candidate(trace.sampleCount, 0);
            for (long j = 0; j <= lastSample; ++j) {
                const std::int32_t m = static_cast<std::int32_t>(trace.At(k, j));
                const std::int32_t l = static_cast<std::int32_t>(trace.At(k, j - 1));
                const std::int32_t r = static_cast<std::int32_t>(trace.At(k, j + 1));
                if (2 * m - l - r > 3) {
                    candidate[j] = m;
                }
            }
            candidates = std::make_unique<PeakCandidates>(std::move(candidate));
        }
        for (std::size_t b = 0; b < callCount; ++b) {
            std::int32_t best = 0;
            long pos = 0;
            if (first[b] <= last[b]) {
                if (candidates) {
                    const std::uint32_t highest = candidates->Highest(
                        static_cast<std::uint32_t>(first[b]), static_cast<std::uint32_t>(last[b]));
                    if (candidates->Value(highest) > 0) {
                        best = candidates->Value(highest);
                        pos = static_cast<long>(highest);
                    }
                } else {
                    // Only the neighbours of the stretch's ends may lie
                    // outside the trace, where they count as zero: the
                    // samples between them are read directly.
                    const long inner = std::min(last[b], lastSample - 1);
                    long j = first[b];
                    if (j == 0 && j <= inner) {
                        const std::int32_t m = samples[0];
                        if (m > best && 2 * m - static_cast<std::int32_t>(samples[1]) > 3) {
                            best = m;
                            pos = 0;
                        }
                        ++j;
                    }
                    for (; j <= inner; ++j) {
                        const std::int32_t m = samples[j];
                        if (m > best && 2 * m - static_cast<std::int32_t>(samples[j - 1]) -
                                                static_cast<std::int32_t>(samples[j + 1]) > 3) {
                            best = m;
                            pos = j;
                        }
                    }
                    for (j = std::max(inner + 1, first[b]); j <= last[b]; ++j) {
                        const std::int32_t m = samples[j];
                        if (m > best && 2 * m - static_cast<std::int32_t>(trace.At(k, j - 1)) -
                                                static_cast<std::int32_t>(trace.At(k, j + 1)) > 3) {
                            best = m;
                            pos = j;
                        }
                    }
                }
            }
            if (best == 0 && ownChannel[b] == k) {
                pos = peaks[b];
                best = static_cast<std::int32_t>(trace.At(k, peaks[b]));
            }
            position[Index(k, b)] = pos;
            height[Index(k, b)] = best;
        }
    }
}

// Each run of non-zero samples of a channel has an area (its sample sum,
// weighted by the channel's average); the calls whose peaks lie in the run
// share it in proportion to their peak heights.
void PeakAnalysis::ShareAreas(const Trace& trace) {
    const long count = static_cast<long>(trace.sampleCount);
    for (int k = 0; k < kChannelCount; ++k) {
        const std::uint16_t* samples = trace.channels[k];
        const double channelAverage = average[k];
        std::size_t b = 0;
        long i = 0;
        do {
            while (i < count && samples[i] == 0) {
                ++i;
            }
            const long runStart = i;
            std::int64_t runSum = 0;
            while (i < count && samples[i] != 0) {
                runSum += samples[i];
                ++i;
            }
            const long runEnd = i - 1;   // count - 1 for the empty run at the end
            while (b < callCount && position[Index(k, b)] < runStart) {
                area[Index(k, b)] = 0;
                ++b;
            }
            const std::size_t firstCall = b;
            std::uint64_t ampSum = 0;
            while (b < callCount && position[Index(k, b)] <= runEnd) {
                ampSum += static_cast<std::uint64_t>(height[Index(k, b)]);
                ++b;
            }
            const double share =
                ampSum != 0 ? channelAverage * static_cast<double>(runSum) / static_cast<double>(ampSum)
                            : channelAverage;
            for (std::size_t c = firstCall; c < b; ++c) {
                area[Index(k, c)] = SaturatedArea(share * kAreaScale * height[Index(k, c)]);
            }
        } while (i < count && b < callCount);
    }
}

// The second base is the strongest of the three other channels; ties go to
// the earlier letter, and a channel needs a height above 0.
void PeakAnalysis::ChooseSecondBases() {
    for (std::size_t b = 0; b < callCount; ++b) {
        const int own = ownChannel[b];
        if (own < 0) {
            continue;
        }
        std::int32_t best = 0;
        for (int k = 0; k < kChannelCount; ++k) {
            if (k != own && height[Index(k, b)] > best) {
                best = height[Index(k, b)];
                secondChannel[b] = k;
            }
        }
    }
}

long PeakAnalysis::Position(int channel, std::size_t call) const {
    return position[Index(channel, call)];
}

std::int32_t PeakAnalysis::Height(int channel, std::size_t call) const {
    return height[Index(channel, call)];
}

std::int32_t PeakAnalysis::Area(int channel, std::size_t call) const {
    return area[Index(channel, call)];
}

std::int32_t PeakAnalysis::CalledArea(std::size_t call) const {
    return ownChannel[call] < 0 ? 0 : Area(ownChannel[call], call);
}

char PeakAnalysis::SecondLetter(std::size_t call) const {
    return secondChannel[call] < 0 ? 'N' : kLetters[secondChannel[call]];
}

long PeakAnalysis::SecondPosition(std::size_t call) const {
    return secondChannel[call] < 0 ? 0 : Position(secondChannel[call], call);
}

std::int32_t PeakAnalysis::SecondArea(std::size_t call) const {
    return secondChannel[call] < 0 ? 0 : Area(secondChannel[call], call);
}

}  // namespace Corvane
