// The likelihood search of one read's indel scan.
#include "IndelShiftSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace Tervalion {

namespace {

// Every cell of the alignment that no step writes, as the full matrix holds it.
constexpr double kUnset = -1e20;
// Shifts aligned side by side.
constexpr int kShiftsAtOnce = 6;

// The genotype code index of two letter indices, and of a letter against an inserted base.
struct GenotypeIndices {
    int pair[kIndelLetterCount][kIndelLetterCount];
    int gap[kIndelLetterCount];

    GenotypeIndices()
    {
        for (int x = 0; x < kIndelLetterCount; ++x) {
            for (int y = 0; y < kIndelLetterCount; ++y)
                pair[x][y] = MixedGenotypeIndexOf(x, y);
            gap[x] = MixedGapIndexOf(x);
        }
    }
};

const GenotypeIndices kIndices;

}  // namespace

struct IndelShiftSearch::ShiftBest {
    int shift = 0;
    double score = -std::numeric_limits<double>::infinity();
    double best = 0.0;
    int r = 0;
    int bp = -1;
};

IndelShiftSearch::IndelShiftSearch(const IndelTableRows& tables, const std::vector<IndelObservation>& observations,
                                   const std::string& letters, int maxInsertion, int maxDeletion)
    : observations(observations), maxInsertion(maxInsertion), maxDeletion(maxDeletion),
      n(static_cast<int>(observations.size())), letterIndex(letters.size()),
      mixedRows(observations.size() * kMixedGenotypeCount), singleValues(observations.size()),
      gapValues(observations.size())
{
    for (std::size_t i = 0; i < letters.size(); ++i)
        letterIndex[i] = IndelLetterIndex(letters[i]);
    for (int i = 0; i < n; ++i) {
        const IndelObservation& o = observations[i];
        // Bins the tables lack, and bases called 'N', score 0.0.
        const int b = o.observed[0] == 'N' ? -1 : IndelBinIndex(o.qualityBin);
        const int observed = IndelObservedIndex(o.observed[0], o.observed[1]);
        double* row = &mixedRows[static_cast<std::size_t>(i) * kMixedGenotypeCount];
        for (int code = 0; code < kMixedGenotypeCount; ++code)
            row[code] = b < 0 ? 0.0 : tables.mixed[b][code][observed];
        singleValues[i] = b < 0 ? 0.0 : tables.single[b][IndelLetterIndex(o.reference[0])][observed];
        gapValues[i] = row[kIndices.gap[LetterAt(i + maxInsertion)]];
    }
}

int IndelShiftSearch::LetterAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(letterIndex.size()))
        return IndelLetterIndex('N');
    return letterIndex[index];
}

int IndelShiftSearch::Genotype(int i, int shift) const
{
    return kIndices.pair[LetterAt(i + maxInsertion)][LetterAt(i + maxInsertion + shift)];
}

double IndelShiftSearch::InsertedStretch(int bp, int length) const
{
    double sum = 0.0;
    for (int k = 0; k < length; ++k)
        sum += gapValues[bp - 1 - k];
    return sum;
}

void IndelShiftSearch::Run(int bandWidth, double gapProbability, ReadIndelCall& call)
{
    // The reference model.
    cumulative.resize(observations.size());
    for (int i = 0; i < n; ++i) {
        call.pNonIndel += singleValues[i];
        cumulative[i] = call.pNonIndel;
    }

    band = n < bandWidth ? n - 2 : bandWidth;
    gap = std::log(gapProbability);
    border.assign(static_cast<std::size_t>(band) + 1, 0.0);
    for (int j = 1; j <= band; ++j)
        border[j] = gap + border[j - 1];
    lo.assign(static_cast<std::size_t>(n) + 1, 0);
    hi.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        lo[i] = i < band ? 1 : i - band + 1;
        hi[i] = i < n - band + 1 ? i + band - 1 : n;
    }

    std::vector<int> shifts;
    for (int s = -maxInsertion; s <= maxDeletion; ++s)
        if (s != 0)
            shifts.push_back(s);
    std::vector<ShiftBest> bests(shifts.size());
    std::size_t k = 0;
    for (; k + kShiftsAtOnce <= shifts.size(); k += kShiftsAtOnce)
        AlignShifts<kShiftsAtOnce>(&shifts[k], &bests[k]);
    for (; k + 2 <= shifts.size(); k += 2)
        AlignShifts<2>(&shifts[k], &bests[k]);
    if (k < shifts.size()) {
        // The last shift alone: its lane beside a copy of itself.
        const int pair[2] = {shifts[k], shifts[k]};
        ShiftBest both[2];
        AlignShifts<2>(pair, both);
        bests[k] = both[0];
    }

    // In search order, shifts from the most negative up: a later shift wins
    // only with a higher score.
    for (const ShiftBest& b : bests) {
        if (b.bp >= 0 && b.score > call.pIndel) {
            call.pIndel = b.score;
            call.indelLen = b.shift;
            call.pIndelIR = b.best;
            call.nSites = n - 1;
            call.downstreamLen = b.r;
            call.indelPosn = observations[b.bp].referencePosition;
            bestBreakpoint = b.bp;
        }
    }
}

// Calls step(lane) for lanes 0 .. G - 1, written out, so that each lane's
// values stay in registers and the lanes' cells do not wait for one another.
template <class Step, std::size_t... Lanes>
inline void ForLanes(Step&& step, std::index_sequence<Lanes...>)
{
    (step(Lanes), ...);
}

// Two lanes' cells in one register: each lane's arithmetic is that of a
// double alone (IEEE addition lane by lane, and a < b ? b : a).
typedef double LanePair __attribute__((vector_size(2 * sizeof(double))));

inline LanePair LoadPair(const double* from)
{
    LanePair pair;
    std::memcpy(&pair, from, sizeof pair);
    return pair;
}

inline void StorePair(double* to, LanePair pair)
{
    std::memcpy(to, &pair, sizeof pair);
}

template <int G>
void IndelShiftSearch::AlignShifts(const int* shifts, ShiftBest* bests)
{
    // Row i, column j holds the best score of the last i observations against
    // the last j genotype codes; a row keeps the cells j - i = -W .. W, at
    // k = j - i + W, lane by lane. Cells no step writes hold -1e20, except the
    // border M[0][j] = M[j][0] for j <= W.
    const int W = band;
    const int width = 2 * W + 1;
    static_assert(G % 2 == 0, "lanes go in pairs");
    const auto lanes = std::make_index_sequence<G>();
    const auto pairs = std::make_index_sequence<G / 2>();
    const LanePair gaps = {gap, gap};
    std::vector<double> rows(2 * static_cast<std::size_t>(width) * G, kUnset);
    double* prev = rows.data();
    double* cur = rows.data() + static_cast<std::size_t>(width) * G;
    for (int j = 0; j <= W; ++j)
        for (int g = 0; g < G; ++g)
            prev[(j + W) * G + g] = border[j];
    // Each lane's genotype code of every observation.
    std::vector<int> codes(static_cast<std::size_t>(n) * G);
    for (int i = 0; i < n; ++i)
        for (int g = 0; g < G; ++g)
            codes[static_cast<std::size_t>(i) * G + g] = Genotype(i, shifts[g]);
    for (int g = 0; g < G; ++g)
        bests[g].shift = shifts[g];
    const int lastBreakpointRow = n - maxInsertion - 1;

    for (int i = 1; i <= n; ++i) {
        const int first = lo[i];
        const int last = hi[i];
        const double before = first == 1 ? border[i] : kUnset;
        LanePair left[G / 2];   // the cells before, in this row
        ForLanes([&](std::size_t g) { cur[(first - 1 - i + W) * G + g] = before; }, lanes);
        ForLanes([&](std::size_t p) { left[p] = LanePair{before, before}; }, pairs);
        const double* values = &mixedRows[static_cast<std::size_t>(n - i) * kMixedGenotypeCount];
        for (int j = first; j <= last; ++j) {
            const int k = (j - i + W) * G;
            const int* code = &codes[static_cast<std::size_t>(n - j) * G];
            ForLanes([&](std::size_t p) {
                // max(diagonal + t, up + g, left + g), the first of equal ones.
                const LanePair t = {values[code[2 * p]], values[code[2 * p + 1]]};
                LanePair cell = LoadPair(prev + k + 2 * p) + t;
                const LanePair up = LoadPair(prev + k + G + 2 * p) + gaps;
                const LanePair fromLeft = left[p] + gaps;
                cell = cell < up ? up : cell;
                cell = cell < fromLeft ? fromLeft : cell;
                StorePair(cur + k + 2 * p, cell);
                left[p] = cell;
            }, pairs);
        }
        if (last < n)
            ForLanes([&](std::size_t g) { cur[(last + 1 - i + W) * G + g] = kUnset; }, lanes);

        // The breakpoint whose last i observations this row aligns: each
        // lane's largest cell from the one before the band up to its own
        // last column, upper, the lanes together as far as all go.
        if (i >= 2 && i <= lastBreakpointRow) {
            const int r = i;
            const int bp = n - r;
            int upper[G];
            int together = last;
            for (int g = 0; g < G; ++g) {
                const int length = std::abs(shifts[g]);
                if (shifts[g] > 0)
                    upper[g] = r - 1;
                else if (r - length >= first - 1)
                    upper[g] = std::max(r - length - 1, first - 1);
                else
                    upper[g] = last;
                together = std::min(together, upper[g]);
            }
            const double* row = &cur[(first - 1 - r + W) * G];
            double best[G];
            ForLanes([&](std::size_t g) { best[g] = row[g]; }, lanes);
            for (int j = first; j <= together; ++j) {
                row += G;
                ForLanes([&](std::size_t g) { best[g] = std::max(best[g], row[g]); }, lanes);
            }
            for (int g = 0; g < G; ++g) {
                const double* cell = &cur[(std::max(together, first - 1) - r + W) * G + g];
                for (int j = std::max(together, first - 1) + 1; j <= upper[g]; ++j) {
                    cell += G;
                    best[g] = std::max(best[g], *cell);
                }
                const int s = shifts[g];
                const int length = std::abs(s);
                const double score = s > 0 ? best[g] + cumulative[bp - 1]
                                           : best[g] + cumulative[bp - length - 1] + InsertedStretch(bp, length);
                // Rows come from the last breakpoint back: of equal scores the earliest stays.
                ShiftBest& b = bests[g];
                if (score >= b.score) {
                    b.score = score;
                    b.best = best[g];
                    b.r = r;
                    b.bp = bp;
                }
            }
        }
        std::swap(prev, cur);
    }
}

int IndelShiftSearch::PlaceInsertion(int bp, int length) const
{
    // Every candidate scores the same observations, up to the last one that
    // the latest candidate pairs: the reference model before the inserted
    // stretch, the gap codes over it, the shifted codes after it.
    const int first = std::max(length + 1, bp - length - 1);
    const int last = std::min(n - 1, bp + 2 * length + 2);
    int placed = bp;
    double best = -std::numeric_limits<double>::infinity();
    for (int b = first; b <= last; ++b) {
        double score = cumulative[b - length - 1] + InsertedStretch(b, length);
        for (int k = b; k <= last; ++k)
            score += Mixed(k, Genotype(k, -length));
        if (score > best) {
            best = score;
            placed = b;
        }
    }
    return observations[placed].referencePosition;
}

}  // namespace Tervalion
