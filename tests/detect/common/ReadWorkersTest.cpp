// The helper threads of the streaming pipeline's per-read steps: every read
// taken exactly once however many helpers share a list, and a step's
// exception brought back to the caller.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "ReadWorkers.h"
#include "Sequence.h"

using Tervalion::ReadWorkers;
using Tervalion::Sequence;

namespace {

// Reads whose alignedStart counts the steps taken on them.
struct Reads {
    explicit Reads(int count)
    {
        for (int i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<Sequence>(nullptr));
            owned.back()->length = i;
            list.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<Sequence>> owned;
    std::vector<Sequence*> list;
};

void Count(Sequence& read)
{
    ++read.alignedStart;
}

void ThrowAtSeven(Sequence& read)
{
    if (read.length == 7)
        throw std::runtime_error("read seven");
    ++read.alignedStart;
}

}  // namespace

TEST(ReadWorkersTest, EveryReadIsTakenOncePerList)
{
    for (int helpers : {0, 1, ReadWorkers::kMostHelpers}) {
        ReadWorkers workers(helpers);
        for (int count : {0, 1, 5, 300}) {
            Reads reads(count);
            // The same helpers take list after list.
            for (int round = 1; round <= 3; ++round) {
                workers.ForEach(reads.list, Count);
                for (const Sequence* read : reads.list)
                    ASSERT_EQ(read->alignedStart, round) << helpers << " helpers, " << count << " reads";
            }
        }
    }
}

TEST(ReadWorkersTest, AStepsExceptionReachesTheCallerAndTheHelpersGoOn)
{
    for (int helpers : {0, 2}) {
        ReadWorkers workers(helpers);
        Reads reads(50);
        EXPECT_THROW(workers.ForEach(reads.list, ThrowAtSeven), std::runtime_error) << helpers << " helpers";
        // No read is taken twice, whichever were skipped after the failure.
        for (const Sequence* read : reads.list)
            EXPECT_LE(read->alignedStart, 1);
        Reads next(50);
        workers.ForEach(next.list, Count);
        for (const Sequence* read : next.list)
            EXPECT_EQ(read->alignedStart, 1);
    }
}

TEST(ReadWorkersTest, HelpersAvailableLeaveTwoProcessorsToTheAnalysis)
{
    cpu_set_t cpus;
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    const int expected = std::min(std::max(CPU_COUNT(&cpus) - 2, 0), ReadWorkers::kMostHelpers);
    EXPECT_EQ(ReadWorkers::HelpersAvailable(), expected);
}
