// The read data setters: what the read loader stores into a read from its
// ACE lines, its PHD file and its .poly file, in that calling order.
#include <algorithm>
#include <climits>
#include <utility>

#include "PhdBase.h"
#include "PolyRecord.h"
#include "Sequence.h"

namespace Tervalion {

namespace {

// A value held in the range of a signed byte instead of wrapping.
signed char SignedByte(int value)
{
    if (value > SCHAR_MAX)
        return SCHAR_MAX;
    if (value < SCHAR_MIN)
        return SCHAR_MIN;
    return static_cast<signed char>(value);
}

// Qualities above 59 are capped for the analysis; above 90 they mark no
// real call and count as 0.
int CappedQuality(int quality)
{
    if (quality <= 59)
        return quality;
    return quality <= 90 ? 59 : 0;
}

bool IsCalledBase(char c)
{
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}

char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The codes of two or three bases that base callers write at mixed peaks.
bool IsAmbiguityLetter(char c)
{
    switch (c) {
    case 'R': case 'Y': case 'S': case 'W': case 'K': case 'M': case 'B': case 'D': case 'H': case 'V':
        return true;
    default:
        return false;
    }
}

}  // namespace

void Sequence::SetPaddedBases(const String& padded)
{
    const int count = padded.length;
    paddedLength = count;
    paddedToUnpadded.reset(new int[count > 0 ? count : 1]);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (padded.data[i] != '*')
            ++n;
    }
    length = n;
    clipStart = 0;
    clipEnd = n - 1;
    base.Reset(1, n);
    ambiguityCodes.clear();
    // A pad maps to minus the number of bases before it (0 before the first).
    int k = 0;
    for (int i = 0; i < count; ++i) {
        const char c = padded.data[i];
        if (c == '*') {
            paddedToUnpadded[i] = -k;
            continue;
        }
        paddedToUnpadded[i] = ++k;
        const char upper = UpperCase(c);
        base[k] = IsCalledBase(upper) ? upper : 'N';
        if (IsAmbiguityLetter(upper))
            ambiguityCodes.push_back(k);
    }
}

bool Sequence::IsAmbiguityCode(int index) const
{
    return std::binary_search(ambiguityCodes.begin(), ambiguityCodes.end(), index);
}

void Sequence::SetQualityClip(int start, int end)
{
    if (start >= 1 && start <= paddedLength && end >= 1 && end <= paddedLength) {
        // A start on a pad takes the base before it (base 1 before the first
        // base), an end on a pad the base after it.
        const int v = paddedToUnpadded[start - 1];
        clipStart = v > 0 ? v : (v < 0 ? -v : 1);
        const int w = paddedToUnpadded[end - 1];
        clipEnd = w >= 0 ? w : 1 - w;
        if (clipEnd > length)
            clipEnd = length;
    } else if (start < 0 && end < 0) {
        clipStart = 1;
        clipEnd = length - 1;
    } else {
        clipEnd = 0;
        usable = false;
    }
}

void Sequence::AllocateBaseArrays()
{
    const int n = length;
    secondBase.Reset(1, n);
    // The released arrays may hold the storage of a read let go earlier.
    for (OffsetArray<int>* array : ReleasedIntArrays())
        array->Refill(1, n);
    for (OffsetArray<float>* array : ReleasedFloatArrays())
        array->Refill(1, n);
    callScore.Reset(1, n);
    callType.Reset(1, n);
    // Zero-filled, so that bases no PHD line reaches have defined values;
    // the two framing peaks bound the first and the last base.
    const std::size_t size = static_cast<std::size_t>(n) + 2;
    phdPeak.reset(new int[size]());
    phdBase.reset(new char[size]());
    phdQuality.reset(new signed char[size]());
    quality.reset(new signed char[size]());
    rawSecondBase.reset(new char[size]());
    phdPeak[0] = 0;
    phdPeak[n + 1] = INT_MAX;
}

std::array<OffsetArray<int>*, 7> Sequence::ReleasedIntArrays()
{
    return {&ampA, &ampC, &ampG, &ampT, &baseAmp, &secondAmp, &flags};
}

std::array<OffsetArray<float>*, 7> Sequence::ReleasedFloatArrays()
{
    return {&logBase, &logBaseCopy, &logSecond, &logSecondCopy, &residualBase, &residualSecond, &ampRatio};
}

void Sequence::SetPhdBase(int index, const PhdBase& phd)
{
    phdBase[index] = phd.base;
    phdPeak[index] = phd.peak;
    phdQuality[index] = SignedByte(phd.quality);
    quality[complemented ? length - index + 1 : index] = SignedByte(CappedQuality(phd.quality));
}

void Sequence::SetPolyData(int index, const PolyRecord& poly)
{
    ampA[index] = poly.ampA;
    ampC[index] = poly.ampC;
    ampG[index] = poly.ampG;
    ampT[index] = poly.ampT;

    // A second peak is believed only strictly between the midpoints from
    // this base's peak to the peaks of its neighbours in trace order.
    char second = poly.secondBase;
    const char called = base[index];
    if (second == called) {
        second = 'N';
    } else if (second != 'N') {
        const int j = complemented ? length - index + 1 : index;
        const long long mirrored = 2LL * poly.secondPeak - phdPeak[j];
        if (mirrored <= phdPeak[j - 1] || mirrored >= phdPeak[j + 1])
            second = 'N';
    }
    rawSecondBase[index] = second;
    secondBase[index] = second;
    ampRatio[index] = second != 'N' && poly.area != 0.0f ? poly.secondArea / poly.area : 0.0f;

    // The amplitude of a base's channel; 0 for a base that is none of A, C, G, T.
    const auto amplitudeOf = [&poly](char letter) {
        switch (letter) {
        case 'A': return poly.ampA;
        case 'C': return poly.ampC;
        case 'G': return poly.ampG;
        case 'T': return poly.ampT;
        default: return 0;
        }
    };
    baseAmp[index] = amplitudeOf(called);
    secondAmp[index] = IsCalledBase(called) ? amplitudeOf(second) : 0;
}

void Sequence::TakeReadData(Sequence& loaded)
{
    using std::swap;
    swap(phdFile, loaded.phdFile);
    swap(phdLoaded, loaded.phdLoaded);
    swap(filesRejected, loaded.filesRejected);
    swap(length, loaded.length);
    swap(paddedLength, loaded.paddedLength);
    swap(clipStart, loaded.clipStart);
    swap(clipEnd, loaded.clipEnd);
    swap(usable, loaded.usable);
    swap(paddedToUnpadded, loaded.paddedToUnpadded);
    swap(quality, loaded.quality);
    swap(phdBase, loaded.phdBase);
    swap(phdQuality, loaded.phdQuality);
    swap(phdPeak, loaded.phdPeak);
    swap(rawSecondBase, loaded.rawSecondBase);
    base.Swap(loaded.base);
    ambiguityCodes.swap(loaded.ambiguityCodes);
    secondBase.Swap(loaded.secondBase);
    callScore.Swap(loaded.callScore);
    callType.Swap(loaded.callType);
    const std::array<OffsetArray<int>*, 7> ints = ReleasedIntArrays();
    const std::array<OffsetArray<int>*, 7> loadedInts = loaded.ReleasedIntArrays();
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i]->Swap(*loadedInts[i]);
    const std::array<OffsetArray<float>*, 7> floats = ReleasedFloatArrays();
    const std::array<OffsetArray<float>*, 7> loadedFloats = loaded.ReleasedFloatArrays();
    for (std::size_t i = 0; i < floats.size(); ++i)
        floats[i]->Swap(*loadedFloats[i]);
}

}  // namespace Tervalion
