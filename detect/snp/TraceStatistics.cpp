// Per-read trace statistics: the primary and secondary peak of every base,
// their flags, log amplitudes normalised against nearby peaks of the same
// letter, the contig's per-strand sums, and the local residual mean squares
// that the site evidence reads as Student-t scales.
//
// Every sum is a double built in the order written here; values are stored
// per base as floats. The order matters: later scores depend on the exact
// floating-point results.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Contig.h"
#include "Sequence.h"

namespace Tervalion {

namespace {

// Flag bits of Sequence::flags.
constexpr int kClean = 1;           // 2 x secondary < primary and ratio < 0.5
constexpr int kSecondKept = 2;      // a secondary peak above the noise stays
constexpr int kReplaced = 4;        // the base became the consensus letter
constexpr int kWeakConsensus = 8;   // differs from a weak consensus channel
constexpr int kRejected = 16;       // secondary rejected by the neighbour test
constexpr int kReplacedFlags = kReplaced | kSecondKept;    // 6

// A secondary peak must be larger than this to count.
constexpr int kNoise = 299;
// Below this log-amplitude residual (ln 0.75) a primary is too weak to vouch
// for its secondary's residual.
constexpr double kWeakPrimary = -0.2876820725;
// How strongly the read's global mean square weighs in its local estimate.
constexpr int kPriorWeight = 10;
// The local estimate looks at most this far on each side of a base, and no
// further than its fifth clean neighbour.
constexpr int kScanLimit = 12;
constexpr int kCleanNeighbours = 5;
// Same-letter neighbours averaged on each side for primaries and secondaries.
constexpr int kPrimaryNeighbours = 5;
constexpr int kSecondaryNeighbours = 7;

constexpr char kLetters[4] = {'A', 'C', 'G', 'T'};

// The channel of a called letter: 0 to 3 for A, C, G, T.
int ChannelIndex(char letter)
{
    switch (letter) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    default: return 3;
    }
}

bool IsCalledLetter(char c)
{
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}

// ln(1 + amplitude). The amplitudes of 16-bit traces are looked up in a
// table made once of the very floats the call gives (a call costs about
// ten look-ups, and each base takes two); the rest are computed.
float LogAmplitude(int amplitude)
{
    constexpr int kTabled = 1 << 16;
    static const std::vector<float> table = [] {
        std::vector<float> logs(kTabled);
        for (int a = 0; a < kTabled; ++a)
            logs[static_cast<std::size_t>(a)] = static_cast<float>(std::log(1.0 + a));
        return logs;
    }();
    if (amplitude >= 0 && amplitude < kTabled)
        return table[static_cast<std::size_t>(amplitude)];
    return static_cast<float>(std::log(1.0 + amplitude));
}

double Square(float x)
{
    return static_cast<double>(x) * static_cast<double>(x);
}

// What one base adds to the mean squares: the squared residual of a clean
// primary, and of a secondary behind a primary strong enough to vouch for it,
// each with a count of 1. A base that adds nothing holds 0.0 and 0; adding
// 0.0 leaves a sum of squares as it was, so the sums may take every base's
// terms. Each base's terms are computed once, however many local estimates
// take them.
struct SquareTerms {
    double primary = 0.0;
    double secondary = 0.0;
    int primaryCount = 0;       // 1 for a clean base
    int secondaryCount = 0;
};

// The terms of bases 1..n of read (element 0 is unused).
std::vector<SquareTerms> SquareTermsOf(const Sequence& read)
{
    const OffsetView<const int> flags = read.flags.View();
    const OffsetView<const int> secondAmp = read.secondAmp.View();
    const OffsetView<const float> logBase = read.logBase.View();
    const OffsetView<const float> logSecond = read.logSecond.View();
    std::vector<SquareTerms> terms(static_cast<size_t>(read.length) + 1);
    for (int k = 1; k <= read.length; ++k) {
        SquareTerms& t = terms[k];
        if (flags[k] & kClean) {
            t.primary = Square(logBase[k]);
            t.primaryCount = 1;
        }
        if (secondAmp[k] != 0 && logBase[k] > kWeakPrimary) {
            t.secondary = Square(logSecond[k]);
            t.secondaryCount = 1;
        }
    }
    return terms;
}

// Sums of squared residuals: of clean primaries, and of secondaries behind a
// primary strong enough to vouch for them.
struct MeanSquares {
    double primarySum = 0.0;
    double secondarySum = 0.0;
    int primaryCount = 0;
    int secondaryCount = 0;

    // Adds a base's terms; whether the base is clean.
    bool Add(const SquareTerms& t)
    {
        primarySum += t.primary;
        primaryCount += t.primaryCount;
        secondarySum += t.secondary;
        secondaryCount += t.secondaryCount;
        return t.primaryCount != 0;
    }
    double PrimaryMean() const { return primaryCount == 0 ? 0.0 : primarySum / primaryCount; }
    double SecondaryMean() const { return secondaryCount == 0 ? 0.0 : secondarySum / secondaryCount; }
};

}  // namespace

void Sequence::NormalizePeaks()
{
    if (!usable)
        return;
    NormalizeOwnPeaks();
    AddToStrandSums();
}

void Sequence::NormalizeOwnPeaks()
{
    if (!usable)
        return;
    const int n = length;
    const int strand = complemented ? 1 : 0;
    strandSums[0] = &contig->strandStats[2 * strand];
    strandSums[1] = &contig->strandStats[2 * strand + 1];
    const TextSequence& consensus = contig->consensus;
    // The loops take the arrays through views (OffsetView) under their own names.
    const OffsetView<char> base = this->base.View();
    const OffsetView<char> secondBase = this->secondBase.View();
    const OffsetView<int> baseAmp = this->baseAmp.View();
    const OffsetView<int> secondAmp = this->secondAmp.View();
    const OffsetView<int> flags = this->flags.View();
    const OffsetView<float> ampRatio = this->ampRatio.View();
    const OffsetView<float> logBase = this->logBase.View();
    const OffsetView<float> logBaseCopy = this->logBaseCopy.View();
    const OffsetView<float> logSecond = this->logSecond.View();
    const OffsetView<float> logSecondCopy = this->logSecondCopy.View();
    const OffsetView<float> residualBase = this->residualBase.View();
    const OffsetView<float> residualSecond = this->residualSecond.View();
    const OffsetView<int> channels[4] = {ampA.View(), ampC.View(), ampG.View(), ampT.View()};

    // 1. The primary peak (the strongest channel for an 'N' call) and the
    //    strongest other channel as secondary when the .poly file gave none.
    for (int k = 1; k <= n; ++k) {
        char primary = base[k];
        if (primary == 'N') {
            int best = 0;
            for (int c = 0; c < 4; ++c) {
                if (channels[c][k] > best) {
                    primary = kLetters[c];
                    best = channels[c][k];
                }
            }
            baseAmp[k] = best;
            if (primary == 'N')
                continue;
        }
        int second = secondAmp[k];
        if (secondBase[k] == 'N') {
            // The first of the strongest other channels, chosen without
            // branches: which channel wins is as good as random.
            char chosen = 'N';
            for (int c = 0; c < 4; ++c) {
                const int amplitude = channels[c][k];
                const bool stronger = kLetters[c] != primary && amplitude > second;
                second = stronger ? amplitude : second;
                chosen = stronger ? kLetters[c] : chosen;
            }
            secondBase[k] = chosen;
            secondAmp[k] = second;
        }
        if (second > kNoise) {
            flags[k] |= kSecondKept;
        } else {
            secondBase[k] = 'N';
            secondAmp[k] = 0;
        }
    }

    // 2. Where the read differs from the consensus: a strong consensus channel
    //    takes over as primary (the read's call becomes the secondary);
    //    otherwise the base loses its secondary.
    for (int pos = firstAligned; pos < endAligned; ++pos) {
        if (!HasUsableBaseAt(pos))
            continue;
        const char letter = consensus.CalledBaseAt(pos);
        if (letter == 'N')
            continue;
        const int k = currentIndex;
        if (letter == base[k])
            continue;
        const int amplitude = channels[ChannelIndex(letter)][k];
        if (amplitude > kNoise) {
            flags[k] = kReplacedFlags;
            secondBase[k] = base[k];
            secondAmp[k] = baseAmp[k];
            base[k] = letter;
            baseAmp[k] = amplitude;
            ampRatio[k] = ampRatio[k] > 1e-6 ? static_cast<float>(1.0 / ampRatio[k]) : 1e6f;
        } else {
            flags[k] = kWeakConsensus;
            secondBase[k] = 'N';
            secondAmp[k] = 0;
        }
    }

    // 3. A secondary smaller than twice the same channel at both neighbours
    //    (where they are not themselves that letter) is their spill-over.
    // 4. Log amplitudes and the clean-base flag. Step 4 at a base needs step
    //    3 there only, so each base takes both in turn.
    for (int k = 1; k <= n; ++k) {
        if (k >= 2 && k <= n - 1) {
            const char second = secondBase[k];
            long long left = 0;
            long long right = 0;
            if (IsCalledLetter(second)) {
                const OffsetView<int>& channel = channels[ChannelIndex(second)];
                left = base[k - 1] == second ? 0 : channel[k - 1];
                right = base[k + 1] == second ? 0 : channel[k + 1];
            }
            if (secondAmp[k] < 2 * std::min(left, right)) {
                secondBase[k] = static_cast<char>(secondBase[k] | 0x20);
                flags[k] = (flags[k] & (kReplaced | kWeakConsensus)) | kRejected;
                secondAmp[k] = 0;
            }
        }
        logBase[k] = logBaseCopy[k] = LogAmplitude(baseAmp[k]);
        logSecond[k] = logSecondCopy[k] = LogAmplitude(secondAmp[k]);
        if (2LL * secondAmp[k] < baseAmp[k] && ampRatio[k] < 0.5)
            flags[k] |= kClean;
    }

    // 5. Each peak against nearby peaks of its letter: primaries against
    //    primaries (logBase) and secondaries (logBaseCopy), secondaries against
    //    secondaries (logSecond) and primaries (logSecondCopy). The fall-back
    //    mean covers every base, so the letters' order A, C, G, T matters.
    for (char letter : kLetters) {
        ComputeSameBaseMeans(this->residualBase, this->logBase, this->base, letter, kPrimaryNeighbours);
        ComputeSameBaseMeans(this->residualSecond, this->logSecond, this->secondBase, letter, kSecondaryNeighbours);
        for (int k = 1; k <= n; ++k) {
            if (base[k] == letter) {
                logBase[k] = static_cast<float>(static_cast<double>(logBase[k]) - residualBase[k]);
                logBaseCopy[k] = static_cast<float>(static_cast<double>(logBaseCopy[k]) - residualSecond[k]);
            }
            if (secondBase[k] == letter) {
                logSecond[k] = static_cast<float>(static_cast<double>(logSecond[k]) - residualSecond[k]);
                logSecondCopy[k] = static_cast<float>(static_cast<double>(logSecondCopy[k]) - residualBase[k]);
            }
        }
    }

    // 6, 7. A kept secondary against the mean of its context class: whether
    //       the left and the right neighbour's primary is the same letter.
    double classSum[4] = {0.0, 0.0, 0.0, 0.0};
    int classCount[4] = {0, 0, 0, 0};
    auto classOf = [&](int k) {
        const char second = secondBase[k];
        return (base[k - 1] == second ? 1 : 0) + (base[k + 1] == second ? 2 : 0);
    };
    for (int k = 2; k <= n - 1; ++k) {
        if (flags[k] & kSecondKept) {
            classSum[classOf(k)] += logSecond[k];
            ++classCount[classOf(k)];
        }
    }
    for (int k = 2; k <= n - 1; ++k) {
        if (flags[k] & kSecondKept) {
            const int c = classOf(k);
            const double mean = classCount[c] == 0 ? 0.0 : classSum[c] / classCount[c];
            logSecond[k] = static_cast<float>(static_cast<double>(logSecond[k]) - mean);
        }
    }
}

void Sequence::AddToStrandSums()
{
    if (!usable)
        return;
    const int strand = complemented ? 1 : 0;
    double* const primarySums = contig->strandStats[2 * strand].data();
    double* const secondarySums = contig->strandStats[2 * strand + 1].data();
    double* const primaryCounts = contig->strandStats[4 + 2 * strand].data();
    double* const secondaryCounts = contig->strandStats[5 + 2 * strand].data();
    TextSequence& consensus = contig->consensus;
    const OffsetView<const char> base = this->base.View();
    const OffsetView<const int> flags = this->flags.View();
    const OffsetView<const int> secondAmp = this->secondAmp.View();
    const OffsetView<const float> logBase = this->logBase.View();
    const OffsetView<const float> logSecond = this->logSecond.View();

    // 8. Clean bases that agree with the consensus feed the strand sums.
    for (int pos = firstAligned; pos < endAligned; ++pos) {
        if (!HasUsableBaseAt(pos) || !consensus.HasCalledBaseAt(pos))
            continue;
        const int k = currentIndex;
        if (consensus.bases[consensus.current] != base[k] || !(flags[k] & kClean))
            continue;
        primarySums[pos] += logBase[k];
        primaryCounts[pos] += 1;
        if (secondAmp[k] != 0) {
            secondarySums[pos] += logSecond[k];
            secondaryCounts[pos] += 1;
        }
    }
}

void Sequence::ComputeSameBaseMeans(OffsetArray<float>& meanArray, const OffsetArray<float>& valueArray,
                                    const OffsetArray<char>& letterArray, char letter, int count) const
{
    const int n = length;
    const OffsetView<float> means = meanArray.View();
    const OffsetView<const float> values = valueArray.View();
    const OffsetView<const char> letters = letterArray.View();
    // The positions of the letter, ascending, gathered without branches.
    std::vector<int> positions(static_cast<size_t>(n) + 1);
    int found = 0;
    for (int k = 1; k <= n; ++k) {
        positions[found] = k;
        found += letters[k] == letter ? 1 : 0;
    }

    // The window: ahead the next `count` positions of the letter after the
    // centre, behind the last `count` before it. positions[entering] is the
    // next to enter the sum, positions[leaving] the next to leave it.
    int entering = 0;
    double sum = 0.0;
    if (found > 0 && positions[0] == 1) {
        sum = values[1];
        entering = 1;
    }
    int ahead = 0;
    for (; entering < found && ahead < count; ++entering, ++ahead)
        sum += values[positions[entering]];
    if (ahead < count) {
        double all = 0.0;
        for (int k = 1; k <= n; ++k)
            all += values[k];
        const float mean = static_cast<float>(all / n);
        for (int k = 1; k <= n; ++k)
            means[k] = mean;
        return;
    }

    // The window moves only at the positions of the letter, so the walk goes
    // from one to the next: the bases between them have no centre and share
    // one mean. Each change of the sum comes in the order of the bases, as a
    // walk over every base would make it.
    int behind = 0;
    int leaving = 0;
    auto enter = [&]() {
        --ahead;
        if (entering < found) {
            sum += values[positions[entering]];
            ++entering;
            ++ahead;
        }
    };
    for (int k = 1, next = 0;; ++next) {
        const int at = next < found ? positions[next] : n + 1;
        if (at > k) {
            // Without a centre the sum counts whole (sum - 0.0 is sum).
            const float mean = static_cast<float>(sum / (ahead + behind));
            for (int j = k; j < at; ++j)
                means[j] = mean;
            if (at > n)
                return;
            // Base at - 1 sees the letter next.
            enter();
        }
        means[at] = static_cast<float>((sum - values[at]) / (ahead + behind));
        if (at == n)
            return;
        ++behind;
        while (behind > count) {
            sum -= values[positions[leaving]];
            ++leaving;
            --behind;
        }
        if (letters[at + 1] == letter)
            enter();
        k = at + 1;
    }
}

void Sequence::EstimateResidualVariance()
{
    if (!usable)
        return;
    const int n = length;
    const int strand = complemented ? 1 : 0;
    strandSums[0] = &contig->strandStats[8 + 2 * strand];
    strandSums[1] = &contig->strandStats[9 + 2 * strand];
    const double* const primaryMeans = strandSums[0]->data();
    const double* const secondaryMeans = strandSums[1]->data();
    // The loops take the arrays through views (OffsetView) under their own names.
    const OffsetView<int> flags = this->flags.View();
    const OffsetView<float> logBase = this->logBase.View();
    const OffsetView<float> logSecond = this->logSecond.View();
    const OffsetView<float> logSecondCopy = this->logSecondCopy.View();
    const OffsetView<float> residualBase = this->residualBase.View();
    const OffsetView<float> residualSecond = this->residualSecond.View();

    // 1. The residuals against the strand's means at each position.
    for (int pos = firstAligned; pos < endAligned; ++pos) {
        if (!HasUsableBaseAt(pos) || primaryMeans[pos] == 0.0)
            continue;
        const int k = currentIndex;
        logBase[k] = static_cast<float>(logBase[k] - primaryMeans[pos]);
        if (flags[k] & kSecondKept) {
            logSecond[k] = static_cast<float>(logSecond[k] - secondaryMeans[pos]);
            logSecondCopy[k] = static_cast<float>(logSecondCopy[k] - primaryMeans[pos]);
        }
    }

    // 2. The read's global mean squares over its clip.
    const std::vector<SquareTerms> terms = SquareTermsOf(*this);
    MeanSquares global;
    for (int k = clipStart; k <= clipEnd; ++k) {
        if (flags[k] & (kSecondKept | kRejected))
            global.Add(terms[k]);
    }
    const double globalPrimary = global.PrimaryMean();
    const double globalSecondary = global.SecondaryMean();

    // 3. Local mean squares: the global value as kPriorWeight observations,
    //    then the neighbours on the left and on the right (base n never
    //    serves as a right-hand neighbour).
    for (int k = 1; k <= n; ++k) {
        MeanSquares local;
        local.primarySum = kPriorWeight * globalPrimary;
        local.secondarySum = kPriorWeight * globalSecondary;
        local.primaryCount = local.secondaryCount = kPriorWeight;
        int clean = 0;
        for (int j = k - 1, last = std::max(1, k - kScanLimit); j >= last; --j) {
            if (local.Add(terms[j]) && ++clean == kCleanNeighbours)
                break;
        }
        clean = 0;
        for (int j = k + 1, last = std::min(n - 1, k + kScanLimit); j <= last; ++j) {
            if (local.Add(terms[j]) && ++clean == kCleanNeighbours)
                break;
        }
        residualBase[k] = static_cast<float>(local.PrimaryMean());
        residualSecond[k] = static_cast<float>(local.SecondaryMean());
    }
}

}  // namespace Tervalion
