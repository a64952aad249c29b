// The helper threads of the conversion: every job handed in is worked once,
// Await returns only after its job's work, and a job no helper has begun
// runs on the waiting thread.
#include "TraceWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using Corvane::TraceJob;
using Corvane::TraceWorkers;

namespace {

TEST(TraceWorkersTest, EveryJobIsWorkedOnceAndAwaitedAfterItsWork)
{
    for (const int helpers : {0, 1, 4}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        std::mutex mutex;
        std::map<const TraceJob*, int> times;               // under mutex
        std::map<const TraceJob*, std::thread::id> where;   // under mutex
        std::deque<TraceJob> jobs;
        TraceWorkers workers(helpers, [&](TraceJob& job) {
            // A little work, so that helpers and the waiting thread overlap.
            for (volatile int i = 0; i < 20000; i = i + 1) {
            }
            job.outcome = TraceJob::Outcome::kConverted;
            std::lock_guard<std::mutex> lock(mutex);
            ++times[&job];
            where[&job] = std::this_thread::get_id();
        });
        EXPECT_EQ(workers.Helpers(), helpers);
        for (int i = 0; i < 200; ++i) {
            jobs.emplace_back(Tervalion::String("job"));
            workers.Add(jobs.back());
        }
        for (TraceJob& job : jobs) {
            workers.Await(job);
            EXPECT_EQ(job.outcome, TraceJob::Outcome::kConverted);
        }
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(times.size(), jobs.size());
        for (const auto& [job, count] : times) EXPECT_EQ(count, 1);
        if (helpers == 0) {
            for (const auto& [job, id] : where) EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

// Workers that end with jobs handed in but not awaited (the run ended by an
// error) finish what they began and leave the rest undone.
TEST(TraceWorkersTest, EndingWithJobsLeftFinishesOnlyTheBegunOnes)
{
    std::atomic<int> worked{0};
    std::deque<TraceJob> jobs;
    {
        TraceWorkers workers(2, [&](TraceJob&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++worked;
        });
        for (int i = 0; i < 200; ++i) {
            jobs.emplace_back(Tervalion::String("job"));
            workers.Add(jobs.back());
        }
        workers.Await(jobs.front());
    }
    EXPECT_GE(worked.load(), 1);
    EXPECT_LT(worked.load(), 200);
}

}  // namespace
