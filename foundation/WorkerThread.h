// Starting a thread of the program's own beside its main one, and how many
// processors the program may run on.
//
// SIGINT and SIGTERM go to the main thread only: their handler removes the
// temporary files and ends the process, and meanwhile no other thread of the
// program may begin a new one. A thread inherits the signal mask of the one
// that starts it, so the two are held back while it starts.
#pragma once

#include <sched.h>

#include <thread>
#include <utility>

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
