/*
 * Runs a step over a list of reads on a thread group and the calling thread together. ForEach
 * fills the shared list fields under the mutex, joins in the work itself, then waits for busy to
 * reach 0 before it rethrows a stored exception. With no helpers the caller simply does the whole
 * list.
 */
#include "ReadWorkers.h"

#include <algorithm>
#include <utility>

#include "WorkerThread.h"

namespace Tervalion {

int ReadWorkers::HelpersAvailable()
{
    // The analysis' thread and the read-ahead's have a processor each.
    return HelperThreadsAvailable(2, kMostHelpers);
}

ReadWorkers::ReadWorkers(int helpers)
{
    threads.Start(helpers, [this](int) { Work(); });
}

ReadWorkers::~ReadWorkers()
{
    threads.Stop();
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
        // Every helper counts as busy, even one that wakes to find no reads left, so none can miss
        // a generation.
        busy = static_cast<int>(threads.Size());
        ++generation;
    }
    changed.notify_all();
    TakeReads();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return busy == 0; });
    reads = nullptr;
    // The exchange empties error as it is rethrown, so the object does not hold on to the
    // exception.
    if (error)
        std::rethrow_exception(std::exchange(error, nullptr));
}

void ReadWorkers::Work()
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate also covers a helper that starts late: generation already differs from
            // its seen value of 0, so it does not sleep through the list.
            changed.wait(lock, [this, seen] { return stop || generation != seen; });
            if (stop)
                return;
            seen = generation;
        }
        TakeReads();
        {
            std::lock_guard<std::mutex> lock(mutex);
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
            // Taking the read and advancing next under one lock gives each list entry to a single
            // thread; the step itself runs unlocked.
            read = (*reads)[next++];
            stepOfRead = step;
        }
        try {
            (*stepOfRead)(*read);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            // Later exceptions are dropped, and a set error stops further reads from being handed
            // out.
            if (!error)
                error = std::current_exception();
        }
    }
}

}  // namespace Tervalion
