// Starting a thread of the program's own beside its main one.
//
// SIGINT and SIGTERM go to the main thread only: their handler removes the
// temporary files and ends the process, and meanwhile no other thread of the
// program may begin a new one. A thread inherits the signal mask of the one
// that starts it, so the two are held back while it starts.
#pragma once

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

}  // namespace Tervalion
