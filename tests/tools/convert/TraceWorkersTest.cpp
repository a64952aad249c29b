// The helper threads of the conversion: every job handed in is worked once,
// Await returns only after its job's work, and a job no helper has begun
// runs on the waiting thread.
#include "TraceWorkers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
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

// The jobs of a test that lets them go one at a time: each waits in its
// work until the test gives a permit. Under its own mutex: the jobs begun
// and finished, the permits not yet taken, and the helpers that have ended.
struct Turnstile {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    int finished = 0;
    int permits = 0;
    int ended = 0;
};
Turnstile* turnstile = nullptr;

// Made on a helper's thread by its first job; counts the helper's end when
// the thread ends.
struct EndNote {
    ~EndNote()
    {
        std::lock_guard<std::mutex> lock(turnstile->mutex);
        ++turnstile->ended;
        turnstile->changed.notify_all();
    }
};

// Workers that end with jobs handed in but not awaited (the run ended by an
// error) finish what they began and leave the rest undone. The end begins
// while both helpers are in a job; then the jobs are let go one at a time,
// and each helper either begins another (the end has not reached it yet)
// or ends, until both have ended.
TEST(TraceWorkersTest, EndingWithJobsLeftFinishesOnlyTheBegunOnes)
{
    Turnstile gate;
    turnstile = &gate;
    std::deque<TraceJob> jobs;
    auto workers = std::make_unique<TraceWorkers>(2, [&gate](TraceJob& job) {
        thread_local EndNote note;
        std::unique_lock<std::mutex> lock(gate.mutex);
        ++gate.begun;
        gate.changed.notify_all();
        gate.changed.wait(lock, [&gate] { return gate.permits > 0; });
        --gate.permits;
        ++gate.finished;
        job.outcome = TraceJob::Outcome::kConverted;
        gate.changed.notify_all();
    });
    ASSERT_EQ(workers->Helpers(), 2);
    for (int i = 0; i < 200; ++i) {
        jobs.emplace_back(Tervalion::String("job"));
        workers->Add(jobs.back());
    }
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [&gate] { return gate.begun == 2; });
    bool ending = false;
    std::thread end([&] {
        {
            std::lock_guard<std::mutex> endLock(gate.mutex);
            ending = true;
            gate.changed.notify_all();
        }
        workers.reset();
    });
    gate.changed.wait(lock, [&ending] { return ending; });
    // Each helper is in a job, or has ended.
    const auto settled = [&gate] { return gate.permits == 0 && gate.begun - gate.finished + gate.ended == 2; };
    while (gate.ended < 2) {
        ++gate.permits;
        gate.changed.notify_all();
        gate.changed.wait(lock, settled);
    }
    lock.unlock();
    end.join();

    int converted = 0;
    for (const TraceJob& job : jobs) converted += job.outcome == TraceJob::Outcome::kConverted ? 1 : 0;
    EXPECT_EQ(gate.finished, gate.begun);
    EXPECT_EQ(converted, gate.finished);
    EXPECT_GE(gate.begun, 2);
    EXPECT_LT(gate.begun, 200);
}

}  // namespace
