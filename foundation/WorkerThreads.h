// Groups of worker threads that stop together, and how many processors the
// process may run on.
#pragma once

#include <sched.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "WorkerThread.h"

namespace Tervalion {

// The threads of a pool that stop together: Stop sets the pool's stop flag
// under its mutex, wakes the threads through its condition and joins them.
// Declared after what the threads use, it is destroyed (and joins) first.
class WorkerThreadGroup {
public:
    WorkerThreadGroup(std::mutex& mutex, std::condition_variable& changed, bool& stop)
        : mutex(mutex), changed(changed), stop(stop)
    {
    }
    ~WorkerThreadGroup() { Stop(); }
    WorkerThreadGroup(const WorkerThreadGroup&) = delete;
    WorkerThreadGroup& operator=(const WorkerThreadGroup&) = delete;

    // Starts count threads, thread i running start(i), each as
    // StartWorkerThread starts it; when one cannot be started, the threads
    // started are stopped and the error thrown.
    template <class F>
    void Start(int count, F start)
    {
        // Room first: a started thread must not be dropped by a failing push_back.
        threads.reserve(threads.size() + static_cast<std::size_t>(count > 0 ? count : 0));
        try {
            for (int i = 0; i < count; ++i)
                threads.push_back(StartWorkerThread(start, i));
        } catch (...) {
            Stop();
            throw;
        }
    }
    // Ends and joins the threads started.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
    std::size_t Size() const { return threads.size(); }

private:
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    std::vector<std::thread> threads;
};

// The processors this process may run on (sched_getaffinity), 1 when they
// cannot be told.
inline int ProcessorsAvailable()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return CPU_COUNT(&cpus);
}

}  // namespace Tervalion
