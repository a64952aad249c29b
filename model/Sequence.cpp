// A read: construction, placement, orderings, its sample identifier, its clip
// in read orientation and the lookups from aligned positions.
#include "Sequence.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Tervalion {

// ---- Construction ----

Sequence::Sequence(const Options* options) : options(options) {}

Sequence::~Sequence()
{
    // The plain arrays first, in this order; the other members follow in
    // reverse order of declaration.
    paddedToUnpadded.reset();
    phdPeak.reset();
    phdBase.reset();
    phdQuality.reset();
    quality.reset();
    rawSecondBase.reset();
}

void Sequence::SetPlacement(const String& name, int alignedStart, bool complemented, AnalysisRun* run)
{
    this->name.assign(name.data);
    this->alignedStart = alignedStart;
    this->complemented = complemented;
    this->run = run;
}

// ---- Orderings ----

bool Sequence::CompareByStart(const Sequence* a, const Sequence* b)
{
    return a->alignedStart < b->alignedStart;
}

bool Sequence::CompareByName(const Sequence* a, const Sequence* b)
{
    return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
}

// ---- Sample identifier ----

String Sequence::GetSourceId(char lengthOrSeparator, int start) const
{
    // The name's text up to its first NUL, as strcmp sees it.
    const char* text = name.c_str();
    long long nameLength = static_cast<long long>(std::strlen(text));
    String id;
    if (start >= 0) {
        int count = static_cast<signed char>(lengthOrSeparator);
        if (count > 0 && static_cast<long long>(start) + count - 1 < nameLength)
            id.AssignBytes(text + start, count);
        return id;
    }
    if (lengthOrSeparator == '\0')
        return id;
    const char* a = std::strchr(text, lengthOrSeparator);
    if (a == nullptr)
        return id;
    const char* b = std::strchr(a + 1, lengthOrSeparator);
    if (b != nullptr)
        id.AssignBytes(a, static_cast<int>(b - a + 1));
    return id;
}

bool Sequence::MatchesSourceId(const String& id, int start) const
{
    const char* text = name.c_str();
    long long nameLength = static_cast<long long>(std::strlen(text));
    if (start < 0)
        return id.length > 0 && std::strstr(text, id.data) != nullptr;
    if (start >= nameLength)
        return false;
    if (start + static_cast<long long>(id.length) > nameLength)
        return false;
    return std::strncmp(text + start, id.data, static_cast<std::size_t>(id.length)) == 0;
}

// ---- Clip in read orientation ----

int Sequence::GetClipStart() const
{
    return clipEnd == 0 || !complemented ? clipStart : length - clipEnd + 1;
}

int Sequence::GetClipEnd() const
{
    return clipStart == 0 || !complemented ? clipEnd : length - clipStart + 1;
}

// ---- Lookups from an aligned position (the per-column ones are inline in the header) ----

int Sequence::MoveToPosition(int aligned)
{
    currentAligned = aligned;
    currentIndex = GetUnpaddedIndex(aligned);
    return currentIndex;
}

int Sequence::GetReadPosition(int aligned) const
{
    if (paddedLength <= 0)
        return 0;
    // Outside the read: the nearest end of the read.
    long long i = static_cast<long long>(aligned) - alignedStart;
    i = std::min(std::max(i, 0LL), static_cast<long long>(paddedLength) - 1);
    int k = paddedToUnpadded[i];
    if (k >= 1)
        return complemented ? length - k + 1 : k;
    // A pad after j bases: the base before it in read orientation is base j
    // of a forward read, base j + 1 (read position n - j) of a complemented
    // one; 0 when there is none.
    int j = -k;
    return complemented ? length - j : j;
}

int Sequence::GetAlignedPosition(int index) const
{
    // An index below 1 is that of the nearest base, base 1.
    int wanted = std::max(index, 1);
    int i = wanted - 1;
    while (i < paddedLength && paddedToUnpadded[i] != wanted)
        ++i;
    // Not found (an index above n): the larger of index - 1 and paddedLength.
    // A position beyond the range of an int is held at its end.
    const long long aligned = static_cast<long long>(alignedStart) + i;
    return static_cast<int>(std::min(std::max(aligned, static_cast<long long>(INT_MIN)), static_cast<long long>(INT_MAX)));
}

int Sequence::GetPeakPosition(int index) const
{
    return complemented ? phdPeak[length - index + 1] : phdPeak[index];
}

}  // namespace Tervalion
