// Tandem repeat finders of the consensus (microsatellites for -ms) and of the
// active sequence (tandem repeats for the indel search).
#include "RepeatFinders.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

#include "TextSequence.h"

namespace Tervalion {

namespace {

const int kLongestUnit = 6;
// Per unit length 1 to 6: the peak score a microsatellite's scores must
// reach, and the length it must exceed.
const int kUnitThreshold[kLongestUnit + 1] = {0, 7, 9, 11, 12, 14, 17};

const int kLongestPeriod = 10;
// Copies a tandem repeat needs by default, and at least.
const int kDefaultCopies = 8;
const int kFewestCopies = 3;
// Repeats whose gap is at most this many bases share one entry.
const int kMergeDistance = 10;

// Sets to 0 every maximal run of non-zero values whose largest value is below threshold.
void DropLowPeaks(std::vector<int>& row, int threshold)
{
    size_t i = 0;
    while (i < row.size()) {
        if (row[i] == 0) {
            ++i;
            continue;
        }
        size_t start = i;
        int peak = 0;
        for (; i < row.size() && row[i] != 0; ++i)
            peak = std::max(peak, row[i]);
        if (peak < threshold)
            std::fill(row.begin() + start, row.begin() + i, 0);
    }
}

// The padded index of base k (1 <= k <= length).
int PaddedPosition(const TextSequence& sequence, int k)
{
    return sequence.GetAlignedPosition(k) - sequence.offset;
}

}  // namespace

void FindMicrosatellites(const TextSequence& consensus, SiteMap<RepeatSite>& microsatellites)
{
    const int n = consensus.length;
    if (n <= kLongestUnit)
        return;
    const char* bases = consensus.bases.get();

    // Per unit length, a score that grows along a stretch where each base
    // equals the base one unit further on (forward) or back (backward), and
    // falls faster where it does not.
    std::array<std::vector<int>, kLongestUnit + 1> forward;
    std::array<std::vector<int>, kLongestUnit + 1> backward;
    for (int unit = 1; unit <= kLongestUnit; ++unit) {
        forward[unit].assign(n + 1, 0);
        backward[unit].assign(n + 1, 0);
    }
    for (int i = 1; i <= n - kLongestUnit; ++i) {
        for (int unit = 1; unit <= kLongestUnit; ++unit) {
            std::vector<int>& row = forward[unit];
            int step = bases[i] == 'N' ? -1 : (bases[i] == bases[i + unit] ? 1 : -2);
            row[i] = std::max(row[i - 1] + step, 0);
        }
    }
    // The last base is never scored backward, nor are the first six.
    for (int i = n - 1; i > kLongestUnit; --i) {
        for (int unit = 1; unit <= kLongestUnit; ++unit) {
            std::vector<int>& row = backward[unit];
            int step = bases[i] == 'N' ? -1 : (bases[i] == bases[i - unit] ? 1 : -2);
            row[i] = std::max(row[i + 1] + step, 0);
        }
    }

    // Shorter units first: a region that a unit claims is lost to every
    // longer unit, whether or not it is long enough to be recorded.
    for (int unit = 1; unit <= kLongestUnit; ++unit) {
        const int threshold = kUnitThreshold[unit];
        std::vector<int>& marks = forward[unit];
        DropLowPeaks(marks, threshold);
        DropLowPeaks(backward[unit], threshold);
        for (int i = 1; i <= n - kLongestUnit; ++i)
            marks[i] = marks[i] != 0 && backward[unit][i] != 0 ? 1 : 0;
        int i = 1;
        while (i <= n - kLongestUnit) {
            if (marks[i] == 0) {
                ++i;
                continue;
            }
            const int start = i;
            while (i <= n - kLongestUnit && marks[i] != 0)
                ++i;
            const int end = i;
            for (int longer = unit + 1; longer <= kLongestUnit; ++longer)
                std::fill(forward[longer].begin() + start, forward[longer].begin() + end, 0);
            if (end - start > threshold) {
                RepeatSite repeat(PaddedPosition(consensus, start), PaddedPosition(consensus, end), unit);
                microsatellites.erase(repeat.GetPosition());
                microsatellites.Add(repeat);
            }
        }
    }
}

void FindTandemRepeats(const TextSequence& sequence, SiteMap<RepeatSite>& repeats,
                       const std::vector<int>& minRepeatCopies)
{
    int needed[kLongestPeriod + 1];
    for (int period = 1; period <= kLongestPeriod; ++period) {
        needed[period] = kDefaultCopies;
        if (static_cast<size_t>(period) <= minRepeatCopies.size())
            needed[period] = std::max(minRepeatCopies[period - 1], kFewestCopies);
    }

    const int n = sequence.length;
    const char* bases = sequence.bases.get();
    // Candidate period of each base: the distance to the next occurrence of
    // its letter (0 for the last one, and for anything but A, C, G, T).
    std::vector<int> period(n + 2, 0);
    int next[4] = {0, 0, 0, 0};
    for (int i = n; i >= 1; --i) {
        int letter = -1;
        switch (bases[i]) {
        case 'A': letter = 0; break;
        case 'C': letter = 1; break;
        case 'G': letter = 2; break;
        case 'T': letter = 3; break;
        default: break;
        }
        if (letter < 0)
            continue;
        period[i] = next[letter] != 0 ? next[letter] - i : 0;
        next[letter] = i;
    }

    bool created = false;
    int lastEnd = 0;
    int pos = 1;
    while (pos <= n) {
        const int unit = period[pos];
        if (unit >= 1 && unit <= kLongestPeriod) {
            // The repeat has as many copies as its weakest phase; the last
            // base of the sequence never counts.
            int copies = INT_MAX;
            for (int phase = pos; phase < pos + unit; ++phase) {
                int count = 1;
                for (int j = phase + unit; j < n && bases[j] == bases[phase]; j += unit)
                    ++count;
                copies = std::min(copies, count);
                if (count < kFewestCopies)
                    break;
            }
            if (copies >= needed[unit]) {
                const int start = sequence.GetAlignedPosition(pos);
                pos += copies * unit;
                const int end = sequence.GetAlignedPosition(pos);
                if (created && start <= lastEnd + kMergeDistance) {
                    RepeatSite& entry = std::prev(repeats.end())->second;
                    entry.end = end;
                    entry.position -= 1;
                } else {
                    repeats.Add(RepeatSite(start, end, unit));
                    lastEnd = end;
                    created = true;
                }
            }
        }
        ++pos;
    }
}

}  // namespace Tervalion
