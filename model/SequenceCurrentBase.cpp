// A read's current base (the one its last lookup found) and the small
// helpers that take bases and qualities around a position.
#include "Sequence.h"

#include <cmath>

#include "Contig.h"
#include "TextSequence.h"

namespace Tervalion {

int Sequence::GetCallScore() const
{
    float v = static_cast<float>(100.0 * static_cast<double>(callScore[currentIndex]));
    // A posterior of 0.999 or more would give 100 and more; the score stops below it.
    if (static_cast<double>(v) > 99.9)
        v = 99.9f;
    if (std::isnan(v))
        return 0;
    return static_cast<int>(v);
}

char Sequence::GetVariantBase()
{
    char b = base[currentIndex];
    if (contig == nullptr)
        return b;
    TextSequence& consensus = contig->consensus;
    if (!consensus.HasCalledBaseAt(currentAligned))
        return b;
    if (b != consensus.bases[consensus.current])
        return b;
    char s = secondBase[currentIndex];
    // A secondary rejected by the neighbour test is stored in lower case; as
    // the candidate allele it is taken back.
    if (s & 0x20) {
        s = static_cast<char>(s & ~0x20);
        secondBase[currentIndex] = s;
    }
    return s;
}

double Sequence::GetNeighbourQuality() const
{
    const int side = 6;
    double sum = 0.0;
    int count = 0;
    for (int j = currentIndex - 2; j >= 1 && j > currentIndex - 2 - side; --j, ++count)
        sum += quality[j];
    for (int j = currentIndex + 2; j <= length && j < currentIndex + 2 + side; ++j, ++count)
        sum += quality[j];
    return count > 0 ? sum / count : 0.0;
}

void Sequence::GetPhdBase(int index, char& base, int& quality, int& peak) const
{
    base = phdBase[index];
    quality = phdQuality[index];
    peak = phdPeak[index];
}

int Sequence::StartIndex(int aligned, int count, bool backwards) const
{
    int i = IndexOf(aligned);
    if (i < 0 || count < 0)
        return 0;
    int k = paddedToUnpadded[i];
    // A pad counts as the base on the side the walk comes from.
    if (k < 1)
        k = backwards ? 1 - k : -k;
    if (k < 1 || k > length)
        return 0;
    return (backwards ? count > k : k + count > length) ? 0 : k;
}

bool Sequence::AppendBases(String& out, int aligned, int count, bool backwards)
{
    int k = StartIndex(aligned, count, backwards);
    if (k == 0)
        return false;
    for (int n = 0; n < count; ++n)
        out.Append(base[backwards ? k - n : k + n]);
    return true;
}

bool Sequence::AppendAlleles(String& primary, String& alleles, int aligned, int count)
{
    bool backwards = complemented;
    int k = StartIndex(aligned, count, backwards);
    if (k == 0)
        return false;
    for (int n = 0; n < count; ++n) {
        int b = backwards ? k - n : k + n;
        primary.Append(base[b]);
        bool second = secondBase[b] != 'N' && ampRatio[b] >= 0.25f;
        alleles.Append(second ? secondBase[b] : base[b]);
    }
    return true;
}

int Sequence::ClipAtReferencePosition(int referenceIndex, const TextSequence& reference)
{
    int p = GetReadPosition(reference.GetAlignedPosition(referenceIndex));
    if (p >= 1 && p <= length) {
        if (complemented)
            clipStart = length - p + 1;
        else
            clipEnd = p;
    }
    return p;
}

}  // namespace Tervalion
