// A padded sequence: building the bases and the map, and the conversions
// between aligned positions and unpadded indices and positions.
#include "TextSequence.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace Tervalion {

// ---- Filling ----

void TextSequence::SetPlacement(const String& name, int offset, bool complemented)
{
    this->name.assign(name.data);
    this->offset = offset;
    this->complemented = complemented;
}

void TextSequence::SetBases(const std::string& padded)
{
    Build(padded.data(), static_cast<int>(padded.size()), true);
}

void TextSequence::SetBases(String& padded)
{
    padded.ToUpper();
    Build(padded.data, padded.length, true);
}

void TextSequence::SetBases(const char* padded, int count)
{
    Build(padded, count, false);
}

void TextSequence::Build(const char* padded, int count, bool upperCase)
{
    if (count < 0)
        count = 0;
    std::unique_ptr<int[]> newMap(new int[count > 0 ? count : 1]);
    std::unique_ptr<char[]> newBases(new char[count + 2]);
    int k = 0;
    for (int i = 0; i < count; ++i) {
        char c = padded[i];
        if (c == '*') {
            newMap[i] = -k;
            continue;
        }
        newMap[i] = ++k;
        if (upperCase)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        newBases[k] = (c == 'A' || c == 'C' || c == 'G' || c == 'T') ? c : 'N';
    }
    newBases[0] = '\0';
    newBases[k + 1] = '\0';
    map = std::move(newMap);
    bases = std::move(newBases);
    length = k;
    paddedLength = count;
}

// ---- Lookups from an aligned position (IsBaseAt and HasCalledBaseAt are inline in the header) ----

int TextSequence::GetCurrentPosition() const
{
    return complemented ? length - current + 1 : current;
}

int TextSequence::GetUnpaddedPosition(int aligned) const
{
    int i = IndexOf(aligned);
    if (i < 0)
        return 0;
    int k = map[i];
    if (!complemented)
        return k > 0 ? k : -k;
    return k > 0 ? length - k + 1 : length + k;
}

int TextSequence::GetShiftedPosition(int aligned, int delta) const
{
    int i = IndexOf(aligned);
    if (i < 0 || map[i] <= 0)
        return 0;
    long long target = static_cast<long long>(map[i]) + delta;
    if (target < 1 || target >= length)
        return 0;
    return GetAlignedPosition(static_cast<int>(target));
}

// ---- Lookups from an unpadded index ----

int TextSequence::GetAlignedPosition(int unpadded) const
{
    int k = std::max(unpadded, 1);
    if (k > length)
        throw std::out_of_range("Position out of range in TextSequence::GetAlignedPosition()");
    // Base k cannot lie before padded index k - 1; only pads are skipped.
    int i = k - 1;
    while (i < paddedLength && map[i] != k)
        ++i;
    // A position beyond the range of an int is held at its end.
    const long long aligned = static_cast<long long>(i) + offset;
    return static_cast<int>(std::min(std::max(aligned, static_cast<long long>(INT_MIN)), static_cast<long long>(INT_MAX)));
}

// ---- Texts of bases ----

void TextSequence::GetFlankingBases(String& left, String& right, int first, int last, int width) const
{
    left.AssignRepeated('-', width);
    right.AssignRepeated('-', width);
    int i = IndexOf(first);
    int j = IndexOf(last);
    if (i < 0 || j < 0 || width <= 0)
        return;
    // A pad counts as the base after it.
    int kA = map[i] > 0 ? map[i] : 1 - map[i];
    if (kA > width)
        left.Overwrite(&bases[kA - width], 0, width);
    else if (kA > 1)
        left.Overwrite(&bases[1], width - kA + 1, kA - 1);
    int kB = map[j] > 0 ? map[j] : 1 - map[j];
    int after = std::min(width, length - kB);
    if (after > 0)
        right.Overwrite(&bases[kB + 1], 0, after);
}

void TextSequence::GetBasesBetween(String& out, int first, int last) const
{
    out.Clear();
    // The padded indices of first..last that lie inside the sequence.
    long long i = std::max(static_cast<long long>(first) - offset, 0LL);
    long long j = std::min(static_cast<long long>(last) - offset, static_cast<long long>(paddedLength) - 1);
    if (i > j)
        return;
    // A pad adds nothing: the first base is the one at or after i, the last
    // the one at or before j.
    int k1 = map[i] > 0 ? map[i] : 1 - map[i];
    int k2 = map[j] > 0 ? map[j] : -map[j];
    if (k1 <= k2)
        out.AssignBytes(&bases[k1], k2 - k1 + 1);
}

bool TextSequence::GetWindowBases(String& out, int aligned, bool before) const
{
    const int window = 200;
    int i = IndexOf(aligned);
    if (i < 0)
        return false;
    int k = map[i];
    if (k <= 0)
        k = complemented ? 1 - k : -k;
    if (k < 1 || k > length)
        return false;
    if (before) {
        if (k - (window - 1) < 1)
            return false;
        out.Clear();
        for (int b = k; b > k - window; --b)
            out.Append(bases[b]);
        return true;
    }
    if (k + window >= length)
        return false;
    out.AssignBytes(&bases[k], window);
    return true;
}

const char* TextSequence::GetBases() const
{
    return bases ? &bases[1] : "";
}

std::unique_ptr<char[]> TextSequence::CopyBases() const
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), GetBases(), static_cast<std::size_t>(length) + 1);
    return copy;
}

}  // namespace Tervalion
