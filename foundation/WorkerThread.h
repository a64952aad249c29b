// Starting threads of the program's own beside its main one, groups of them
// that stop together, and how many of them the processors the process may
// use can keep busy.
//
// SIGINT and SIGTERM go to the main thread only: their handler removes the
// temporary files and ends the process, and meanwhile no other thread of the
// program may begin a new one. A thread inherits the signal mask of the one
// that starts it, so the two are held back while it starts.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "TemporaryFiles.h"

namespace Tervalion {

// A new thread running f(args...) with SIGINT and SIGTERM blocked; the
// caller's mask is as it was afterwards. Throws what std::thread throws.
template <class F, class... Args>
std::thread StartWorkerThread(F&& f, Args&&... args)
{
    TemporaryFiles::SignalHold hold;
    return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
}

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
int ProcessorsAvailable();

// The number of helper threads worth starting: the processors this process
// may run on (sched_getaffinity, so a run bound to fewer processors starts
// fewer), less reserved for the threads the program has anyway, and at most
// most; 0 when there are no more processors than reserved.
int HelperThreadsAvailable(int reserved, int most);

}  // namespace Tervalion
