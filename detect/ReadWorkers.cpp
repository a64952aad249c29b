/*
 * Spreads a list of reads over helper threads and the calling thread. ForEach publishes the list
 * under the mutex and raises generation; helpers waiting in Work see the new number, and everyone
 * draws reads through TakeReads until none is left. One list is current at a time, so ForEach
 * calls on one object must not overlap.
 */
#include "ReadWorkers.h"

#include <sched.h>

#include <algorithm>
#include <utility>

#include "WorkerThread.h"

namespace Tervalion {

int ReadWorkers::HelpersAvailable()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 0;
    // Two processors are left for other threads, so a process limited to 2 gets 0 helpers.
    return std::clamp(CPU_COUNT(&cpus) - 2, 0, kMostHelpers);
}

ReadWorkers::ReadWorkers(int helpers)
{
    // Room first: a started thread must not be dropped by a failing push_back.
    threads.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    try {
        for (int i = 0; i < helpers; ++i)
            threads.push_back(StartWorkerThread(&ReadWorkers::Work, this));
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread ends the process, so the threads already started are joined here.
        Stop();
        throw;
    }
}

ReadWorkers::~ReadWorkers()
{
    Stop();
}

void ReadWorkers::Stop()
{
    {
        // Setting stop under the mutex keeps a helper from missing it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

void ReadWorkers::ForEach(const std::vector<Sequence*>& list, const std::function<void(Sequence&)>& stepOfRead)
{
    if (list.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads = &list;
        step = &stepOfRead;
        next = 0;
        error = nullptr;
        busy = static_cast<int>(threads.size());
        ++generation;
    }
    changed.notify_all();
    TakeReads();
    std::unique_lock<std::mutex> lock(mutex);
    // An exhausted list is not enough to return: helpers may still be inside a step, using the
    // caller's list and function.
    changed.wait(lock, [this] { return busy == 0; });
    reads = nullptr;
    if (error)
        std::rethrow_exception(std::exchange(error, nullptr));
}

void ReadWorkers::Work()
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this, seen] { return stop || generation != seen; });
            if (stop)
                return;
            seen = generation;
        }
        TakeReads();
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Reached even when a step threw, because TakeReads catches it; otherwise ForEach
            // would wait forever.
            --busy;
        }
        changed.notify_all();
    }
}

void ReadWorkers::TakeReads()
{
    for (;;) {
        Sequence* read = nullptr;
        const std::function<void(Sequence&)>* stepOfRead = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (error || next >= reads->size())
                return;
            read = (*reads)[next++];
            stepOfRead = step;
        }
        try {
            (*stepOfRead)(*read);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!error)
                error = std::current_exception();
        }
    }
}

}  // namespace Tervalion
