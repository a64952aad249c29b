// The helper count follows the processors the process may run on.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <vector>

#include "WorkerThread.h"

using Tervalion::HelperThreadsAvailable;
using Tervalion::ProcessorsAvailable;

namespace {

// Gives the thread back the processors it had, whatever the test did.
struct AffinityRestorer {
    // A pid of 0 means the calling thread, so the mask is saved and restored for the thread
    // running the test.
    AffinityRestorer() { sched_getaffinity(0, sizeof saved, &saved); }
    ~AffinityRestorer() { sched_setaffinity(0, sizeof saved, &saved); }
    cpu_set_t saved;
};

}  // namespace

TEST(WorkerThreadTest, HelpersAreTheAllowedProcessorsLessTheReservedUpToTheMost)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // Constructed before the first change of the mask, so its destructor also restores it when a
    // failed ASSERT returns early.
    const AffinityRestorer restorer;
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        // Allowed processor numbers may have gaps, so they are collected here and the cases bind
        // to the first few of this list.
        if (CPU_ISSET(cpu, &saved))
            allowed.push_back(cpu);
    }
    struct Case {
        int processors;
        int reserved;
        int most;
        int expected;
    };
    // Expected is processors less reserved, capped at most and never below 0: 4 - 2 = 2 is cut to
    // 1 by a most of 1, and 4 - 5 gives 0.
    const std::vector<Case> cases = {
        {1, 2, 8, 0}, {2, 2, 8, 0}, {3, 2, 8, 1}, {4, 2, 8, 2},
        {4, 2, 1, 1}, {4, 0, 8, 4}, {2, 1, 8, 1}, {4, 5, 8, 0}, {4, 2, -1, 0},
    };
    for (const Case& c : cases) {
        if (c.processors > static_cast<int>(allowed.size()))
            continue;   // a machine of fewer processors tries the cases it can
        cpu_set_t bound;
        CPU_ZERO(&bound);
        for (int i = 0; i < c.processors; ++i)
            CPU_SET(allowed[i], &bound);
        ASSERT_EQ(sched_setaffinity(0, sizeof bound, &bound), 0);
        EXPECT_EQ(ProcessorsAvailable(), c.processors);
        EXPECT_EQ(HelperThreadsAvailable(c.reserved, c.most), c.expected)
            << c.processors << " processors, " << c.reserved << " reserved, at most " << c.most;
    }
    // The full mask must be back before the last check, which counts all allowed processors.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    const int all = static_cast<int>(allowed.size());
    EXPECT_EQ(HelperThreadsAvailable(2, 1000), std::max(all - 2, 0));
}
