// A few threads that read and analyse traces while the conversion's own
// thread writes the files of the traces before them.
//
// A job's work touches nothing but the job and what stays fixed during the
// run (the settings, the folders, the time text), so jobs may run in any
// order and at the same time. The conversion's thread hands them in, in list
// order, and waits for each in that order; a job no helper has begun by then
// runs on the waiting thread itself, so with no helpers every job runs there,
// one after another.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "TraceJob.h"

namespace Corvane {

class TraceWorkers {
public:
    // Starts up to helpers threads (SIGINT and SIGTERM blocked in them; fewer
    // when the system refuses more) that run work on the jobs handed in.
    TraceWorkers(int helpers, std::function<void(TraceJob&)> work);
    // Lets the helpers end the jobs they have begun and joins them; jobs not
    // begun stay undone.
    ~TraceWorkers();
    TraceWorkers(const TraceWorkers&) = delete;
    TraceWorkers& operator=(const TraceWorkers&) = delete;

    // Hands a job in; it must live until Await has returned for it or until
    // the workers are destroyed.
    void Add(TraceJob& job);
    // Returns once the work on job is done, doing it here when no helper has
    // begun it.
    void Await(TraceJob& job);

    // The number of helper threads running.
    int Helpers() const { return static_cast<int>(threads.size()); }

private:
    void Work();

    std::function<void(TraceJob&)> work;
    std::mutex mutex;
    std::condition_variable added;      // a job came in, or the helpers are to stop
    std::condition_variable finished;   // a helper finished a job
    std::deque<TraceJob*> waiting;      // handed in, not begun; under mutex
    bool stop = false;                  // under mutex
    std::vector<std::thread> threads;
};

}  // namespace Corvane
