/*
 * Jobs wait in a deque guarded by one mutex, and whoever takes a job's pointer out, a helper in
 * Work or the caller in Await, is the one that runs it. The lock is dropped while the work runs. A
 * helper then sets the job's worked flag under the lock, and Await sleeps until it sees that flag.
 */
#include "TraceWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "WorkerThread.h"

namespace Corvane {

TraceWorkers::TraceWorkers(int helpers, std::function<void(TraceJob&)> workOnJob)
    : work(std::move(workOnJob))
{
    // Room first: a started thread must not be dropped by a failing push_back.
    threads.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.push_back(Tervalion::StartWorkerThread(&TraceWorkers::Work, this));
        } catch (const std::system_error&) {
            // The jobs are done by the threads there are; outputs and
            // messages stay the same.
            break;
        }
    }
}

TraceWorkers::~TraceWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a helper that has just tested its condition but is not yet
        // asleep cannot miss the wake-up.
        stop = true;
    }
    added.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void TraceWorkers::Add(TraceJob& job)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(&job);
    }
    added.notify_one();
}

void TraceWorkers::Await(TraceJob& job)
{
    std::unique_lock<std::mutex> lock(mutex);
    const auto queued = std::find(waiting.begin(), waiting.end(), &job);
    if (queued != waiting.end()) {
        // Once erased under the lock, the job can no longer be picked up by a helper.
        waiting.erase(queued);
        lock.unlock();
        work(job);
        return;
    }
    finished.wait(lock, [&job] { return job.worked; });
}

void TraceWorkers::Work()
{
    for (;;) {
        TraceJob* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            added.wait(lock, [this] { return stop || !waiting.empty(); });
            if (stop)
                return;
            job = waiting.front();
            waiting.pop_front();
        }
        work(*job);
        {
            std::lock_guard<std::mutex> lock(mutex);
            job->worked = true;
        }
        // Waiters share this condition, so all are woken and each tests its own job.
        finished.notify_all();
    }
}

}  // namespace Corvane
