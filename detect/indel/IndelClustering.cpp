// Clustering of the reads' indel positions into loci: positions split where
// neighbours lie more than a gap apart, and groups wider than the maximum
// width divided by one-dimensional k-medians from random starting centres.
#include "IndelDetector.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace Tervalion {

namespace {

// The largest value the generator gives (RAND_MAX on the platforms we build on).
constexpr double kRandomMax = 2147483647.0;
// The value appended behind the last position lies this many gaps beyond it,
// so that it always opens a group of its own, which is dropped.
constexpr int kClosingGaps = 20;
// A k-medians run stops after this many passes that moved the centres.
constexpr int kMaxPasses = 100;

// One locus per maximal run of equal labels along the sorted group.
void AppendLabelRuns(std::vector<IndelLocus>& loci, const std::vector<int>& group,
                     const std::vector<int>& labels)
{
    std::size_t first = 0;
    for (std::size_t i = 1; i <= group.size(); ++i) {
        if (i < group.size() && labels[i] == labels[first])
            continue;
        IndelLocus locus;
        locus.start = group[first];
        locus.end = group[i - 1];
        loci.push_back(locus);
        first = i;
    }
}

}  // namespace

IndelRandom IndelDetector::SystemRandom(unsigned seed)
{
    std::srand(seed);
    return [] { return std::rand(); };
}

std::vector<IndelLocus> IndelDetector::ClusterLoci(std::vector<int>& positions, int gap, int maxWidth)
{
    // A new seed at every call: within one run equal inputs give equal loci.
    return ClusterLoci(positions, gap, maxWidth, SystemRandom(static_cast<unsigned>(getpid())));
}

std::vector<IndelLocus> IndelDetector::ClusterLoci(std::vector<int>& positions, int gap, int maxWidth,
                                                   const IndelRandom& random)
{
    std::vector<IndelLocus> loci;
    if (positions.empty())
        return loci;
    // The last position counts twice, so that a single position still makes
    // a group of two.
    positions.push_back(positions.back());
    std::vector<int> lengthened(positions);
    for (const std::vector<int>& group : SplitByGap(lengthened, gap)) {
        const int width = group.back() - group.front();
        if (width <= maxWidth) {
            IndelLocus locus;
            locus.start = group.front();
            locus.end = group.back();
            loci.push_back(locus);
            continue;
        }
        // Neighbours lie at most gap apart, so n members never need more
        // than n - 1 centres.
        const int n = static_cast<int>(group.size());
        const int k = std::min((width + gap - 1) / gap, n - 1);
        std::vector<int> bestLabels;
        int bestCost = 0;
        for (int run = 0; run <= n; ++run) {
            std::vector<int> centres = ChooseRandomSubset(group, k, random);
            int cost = 0;
            std::vector<int> labels = RunKMedians(group, k, centres, cost);
            if (run == 0 || cost < bestCost) {
                bestLabels = std::move(labels);
                bestCost = cost;
            }
        }
        AppendLabelRuns(loci, group, bestLabels);
    }
    return loci;
}

std::vector<std::vector<int>> IndelDetector::SplitByGap(std::vector<int>& positions, int gap)
{
    std::vector<std::vector<int>> groups;
    if (positions.empty())
        return groups;
    std::sort(positions.begin(), positions.end());
    positions.push_back(positions.back() + kClosingGaps * gap);
    std::vector<int> current{positions.front()};
    for (std::size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] - positions[i - 1] > gap) {
            groups.push_back(std::move(current));
            current.clear();
        }
        current.push_back(positions[i]);
    }
    // current holds the appended value: it is never closed.
    return groups;
}

std::vector<int> IndelDetector::ChooseRandomSubset(const std::vector<int>& group, int k,
                                                   const IndelRandom& random)
{
    const int n = static_cast<int>(group.size());
    std::vector<int> indices(n);
    std::iota(indices.begin(), indices.end(), 0);
    for (int i = n - 1; i >= 0; --i) {
        const double r = random();
        const int j = std::min(static_cast<int>(r / kRandomMax * (i + 1)), i);
        std::swap(indices[i], indices[j]);
    }
    std::vector<int> subset;
    for (int i = 0; i < k && i < n; ++i)
        subset.push_back(group[indices[i]]);
    return subset;
}

std::vector<int> IndelDetector::RunKMedians(const std::vector<int>& points, int k, std::vector<int>& centres,
                                            int& cost)
{
    std::vector<int> labels(points.size(), 0);
    for (int passes = 0;;) {
        // Nearest centre; on equal distances the lower index.
        cost = 0;
        std::vector<std::vector<int>> members(k);
        for (std::size_t i = 0; i < points.size(); ++i) {
            int best = 0;
            for (int c = 1; c < k; ++c)
                if (std::abs(points[i] - centres[c]) < std::abs(points[i] - centres[best]))
                    best = c;
            labels[i] = best;
            cost += std::abs(points[i] - centres[best]);
            members[best].push_back(points[i]);
        }
        if (std::any_of(members.begin(), members.end(), [](const std::vector<int>& m) { return m.empty(); }))
            break;
        int moved = 0;
        std::vector<int> next(k);
        for (int c = 0; c < k; ++c) {
            next[c] = static_cast<int>(ComputeMedian(members[c]));
            moved += std::abs(next[c] - centres[c]);
        }
        if (moved == 0)
            break;
        centres = next;
        if (++passes > kMaxPasses)
            break;
    }
    return labels;
}

double IndelDetector::ComputeMedian(std::vector<int>& values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n % 2 == 1)
        return values[(n - 1) / 2];
    return (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

}  // namespace Tervalion
