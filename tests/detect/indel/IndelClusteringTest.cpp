// Clustering of indel positions into loci: the gap split, the width limit,
// the division of wide groups by k-medians and its random restarts.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "IndelDetector.h"

using Tervalion::IndelDetector;
using Tervalion::IndelLocus;
using Tervalion::IndelRandom;

namespace {

constexpr int kMax = 2147483647;

// Gives the numbers of script in turn, from the start again after the last.
IndelRandom Scripted(std::vector<int> script)
{
    auto next = std::make_shared<std::size_t>(0);
    return [script, next] { return script[(*next)++ % script.size()]; };
}

std::vector<std::pair<int, int>> Extents(const std::vector<IndelLocus>& loci)
{
    std::vector<std::pair<int, int>> extents;
    for (const IndelLocus& locus : loci)
        extents.emplace_back(locus.start, locus.end);
    return extents;
}

std::vector<std::pair<int, int>> Cluster(std::vector<int> positions, unsigned seed = 7)
{
    return Extents(IndelDetector::ClusterLoci(positions, 50, 50, IndelDetector::SystemRandom(seed)));
}

}  // namespace

TEST(IndelClusteringTest, GroupsWithinTheWidthAreOneLocusEach)
{
    using Loci = std::vector<std::pair<int, int>>;
    struct Case {
        std::vector<int> positions;
        Loci loci;
    } cases[] = {
        {{100, 120, 130}, {{100, 130}}},
        {{130, 100, 120}, {{100, 130}}},            // any order
        {{100, 151}, {{100, 100}, {151, 151}}},      // 51 apart: two groups
        {{100, 150}, {{100, 150}}},                  // 50 apart: one group of width 50
        {{100}, {{100, 100}}},                       // counted twice: one locus
        {{300, 10, 12, 500, 11}, {{10, 12}, {300, 300}, {500, 500}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cluster(c.positions), c.loci) << c.positions.front();
}

TEST(IndelClusteringTest, TheGivenListGainsACopyOfItsLastElement)
{
    std::vector<int> positions{130, 100};
    IndelDetector::ClusterLoci(positions, 50, 50, IndelDetector::SystemRandom(1));
    EXPECT_EQ(positions, (std::vector<int>{130, 100, 100}));
}

TEST(IndelClusteringTest, WideGroupsAreDividedIntoOneLocusPerFiftyPositionsOfWidth)
{
    // k = width / 50 rounded up: 2 for widths 51 to 100, 3 for 101 to 150.
    // Well-separated bunches make every seed find the same division.
    using Loci = std::vector<std::pair<int, int>>;
    struct Case {
        std::vector<int> positions;
        Loci loci;
    } cases[] = {
        {{100, 101, 102, 150, 151}, {{100, 102}, {150, 151}}},                       // width 51
        {{100, 101, 102, 199, 200, 150}, {{100, 150}, {199, 200}}},                  // width 100
        {{100, 101, 102, 148, 152, 199, 201}, {{100, 102}, {148, 152}, {199, 201}}}, // width 101
    };
    for (const Case& c : cases)
        for (unsigned seed : {1u, 2u, 12345u})
            EXPECT_EQ(Cluster(c.positions, seed), c.loci) << c.positions.back() << " seed " << seed;
    // Four bunches over width 150 get three centres.
    for (unsigned seed : {1u, 2u, 12345u}) {
        Loci three = Cluster({100, 101, 150, 151, 200, 201, 250}, seed);
        ASSERT_EQ(three.size(), 3u) << seed;
        EXPECT_EQ(three.front().first, 100);
        EXPECT_EQ(three.back().second, 250);
    }
}

TEST(IndelClusteringTest, EqualInputsGiveEqualLociForOneSeed)
{
    std::vector<int> positions{10, 30, 55, 80, 101, 120, 140, 166, 190};
    EXPECT_EQ(Cluster(positions, 99), Cluster(positions, 99));
}

TEST(IndelClusteringTest, OfRunsWithEqualCostTheEarliestStays)
{
    // 100, 150, 200 and the repeated 200: both {100} | {150, 200, 200} and
    // {100, 150} | {200, 200} cost 50. Starting centres 200, 100 give the
    // first (150 is as far from both and takes centre 0); 100, 150 give the second.
    const std::vector<int> centres200and100{kMax / 8 * 3, kMax, 0, 0};
    const std::vector<int> centres100and150{kMax, kMax, kMax, kMax};
    auto run = [](std::vector<int> first, const std::vector<int>& rest) {
        for (int i = 0; i < 4; ++i)
            first.insert(first.end(), rest.begin(), rest.end());
        std::vector<int> positions{100, 150, 200};
        return Extents(IndelDetector::ClusterLoci(positions, 50, 50, Scripted(first)));
    };
    using Loci = std::vector<std::pair<int, int>>;
    EXPECT_EQ(run(centres200and100, centres100and150), (Loci{{100, 100}, {150, 200}}));
    EXPECT_EQ(run(centres100and150, centres200and100), (Loci{{100, 150}, {200, 200}}));
}

TEST(IndelClusteringTest, SplitByGapSortsAndClosesTheLastGroup)
{
    std::vector<int> positions{200, 100, 150, 260};
    auto groups = IndelDetector::SplitByGap(positions, 50);
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{100, 150, 200}, {260}}));
    EXPECT_EQ(positions, (std::vector<int>{100, 150, 200, 260, 1260}));
}

TEST(IndelClusteringTest, ChooseRandomSubsetShufflesFromTheEnd)
{
    // r = max keeps every index; r = 0 swaps index i with index 0.
    const std::vector<int> group{10, 20, 30, 40};
    EXPECT_EQ(IndelDetector::ChooseRandomSubset(group, 2, Scripted({kMax})), (std::vector<int>{10, 20}));
    // i = 3 with 0: 40 20 30 10; i = 2 with 0: 30 20 40 10; i = 1 with 0: 20 30 40 10.
    EXPECT_EQ(IndelDetector::ChooseRandomSubset(group, 3, Scripted({0})), (std::vector<int>{20, 30, 40}));
    int draws = 0;
    IndelRandom counting = [&draws] { ++draws; return 0; };
    IndelDetector::ChooseRandomSubset(group, 1, counting);
    EXPECT_EQ(draws, 4);
}

TEST(IndelClusteringTest, MediansAndTheirIntegerCentres)
{
    std::vector<int> a{10, 1, 4, 2}, b{4, 3}, c{7};
    EXPECT_DOUBLE_EQ(IndelDetector::ComputeMedian(a), 3.0);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 4, 10}));
    EXPECT_DOUBLE_EQ(IndelDetector::ComputeMedian(b), 3.5);
    EXPECT_DOUBLE_EQ(IndelDetector::ComputeMedian(c), 7.0);
    // 3.5 becomes the centre 3.
    std::vector<int> centres{0, 100};
    int cost = -1;
    auto labels = IndelDetector::RunKMedians({3, 4, 100, 100}, 2, centres, cost);
    EXPECT_EQ(centres, (std::vector<int>{3, 100}));
    EXPECT_EQ(labels, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(cost, 1);
}

TEST(IndelClusteringTest, EqualStartingCentresStopAfterTheFirstLabelling)
{
    std::vector<int> centres{5, 5};
    int cost = -1;
    auto labels = IndelDetector::RunKMedians({1, 2, 10}, 2, centres, cost);
    EXPECT_EQ(labels, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(cost, 4 + 3 + 5);
    EXPECT_EQ(centres, (std::vector<int>{5, 5}));
}

TEST(IndelClusteringTest, SystemRandomIsTheSeededGenerator)
{
    IndelRandom a = IndelDetector::SystemRandom(42);
    int first = a();
    IndelRandom b = IndelDetector::SystemRandom(42);
    EXPECT_EQ(b(), first);
}
