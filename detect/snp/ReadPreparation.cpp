// Quality trimming, mean clip quality and base counts of a loaded read.
#include "ReadPreparation.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "Contig.h"
#include "Options.h"
#include "Sequence.h"

namespace Tervalion {

namespace {

// The contig's count vector of a called letter, or null for any other letter.
std::vector<unsigned int>* CountsOf(Contig& contig, char letter)
{
    switch (letter) {
    case 'A': return &contig.countA;
    case 'C': return &contig.countC;
    case 'G': return &contig.countG;
    case 'T': return &contig.countT;
    default: return nullptr;
    }
}

// Narrows the clip of a read with more than window bases. False when the read
// is invalid: no forward window reaches window x minQuality, a window would
// reach outside bases 1..n, or the trimmed clip is empty.
bool TrimClip(Sequence& read, int minQuality, int window)
{
    const signed char* q = read.quality.get();
    const int n = read.length;
    const int threshold = window * minQuality;
    const int edge = static_cast<int>(0.75 * minQuality);

    // Forward: the first window from the clip start that reaches the threshold.
    int s = read.clipStart;
    if (s < 1 || s + window - 1 > n)
        return false;
    int sum = 0;
    for (int i = s; i < s + window; ++i)
        sum += q[i];
    for (int e = s + window; e < read.clipEnd && sum < threshold; ++e, ++s)
        sum += q[e] - q[s];
    if (sum < threshold)
        return false;
    // The window's sum guarantees a quality of at least minQuality in it, so
    // the edge scan stops inside the window.
    while (s < n && q[s] < edge)
        ++s;
    read.clipStart = s;

    // Backward: the last window up to the old clip end that reaches it, with
    // no test afterwards: a clip start that passes the end invalidates below.
    int t = read.clipEnd;
    if (t > n || t - window + 1 < 1)
        return false;
    sum = 0;
    for (int i = t - window + 1; i <= t; ++i)
        sum += q[i];
    for (int f = t - window; f > read.clipStart && sum < threshold; --f, --t)
        sum += q[f] - q[t];
    // q[clipStart] is at least the edge, so stopping there changes nothing.
    while (t > read.clipStart && q[t] < edge)
        --t;
    read.clipEnd = t;
    return read.clipStart < read.clipEnd;
}

void MarkInvalid(Sequence& read)
{
    read.clipStart = 1;
    read.clipEnd = 0;
    read.usable = false;
    if (read.options->verbosity > 0)
        read.contig->Log() << "Warning: invalid sequence " << read.name << '\n';
}

// Whether the read has no base inside the contig, or reaches beyond the
// positions an int holds. Past this test the aligned positions of a usable
// read, alignedStart + i for its padded indices i, are ints.
bool LiesOutside(const Sequence& read, const Contig& contig)
{
    const long long end = read.AlignedEnd();
    return end <= 0 || read.alignedStart >= contig.paddedLength || end > INT_MAX;
}

}  // namespace

void FinishPreparation(Sequence& read, int minQuality, int window)
{
    Contig& contig = *read.contig;
    read.firstAligned = std::max(read.alignedStart, 0);
    read.endAligned = static_cast<int>(std::min(read.AlignedEnd(), static_cast<long long>(contig.paddedLength)));
    if (LiesOutside(read, contig)) {
        // Its AF line places it where the contig has no column for it.
        std::cerr << "Warning: read " << read.name << " (AF start " << static_cast<long long>(read.alignedStart) + 1
                  << ") lies outside contig " << contig.consensus.name << " - skipping.\n";
        read.endAligned = read.firstAligned;
        read.clipStart = 1;
        read.clipEnd = 0;
        read.usable = false;
        return;
    }
    if (!read.usable || read.length <= window || !TrimClip(read, minQuality, window)) {
        MarkInvalid(read);
        return;
    }

    int sum = 0;
    for (int k = read.clipStart; k <= read.clipEnd; ++k)
        sum += read.quality[k];
    read.meanQuality = static_cast<signed char>(sum / (read.clipEnd - read.clipStart + 1));

    // The calls as loaded, before the peak normalisation changes any letter.
    for (int pos = read.firstAligned; pos < read.endAligned; ++pos) {
        if (!read.HasUsableBaseAt(pos))
            continue;
        const int k = read.GetUnpaddedIndex(pos);
        if (std::vector<unsigned int>* counts = CountsOf(contig, read.base[k]))
            (*counts)[pos] += 2;
        if (std::vector<unsigned int>* counts = CountsOf(contig, read.secondBase[k]))
            (*counts)[pos] += 1;
    }
}

}  // namespace Tervalion
