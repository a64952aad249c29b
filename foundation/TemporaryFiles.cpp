// Temporary files noted for tidying at SIGINT and SIGTERM.
#include "TemporaryFiles.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tervalion {

namespace {

// One noted file. restore is written before path is published and freed only
// after path has been taken back, so a handler that sees a path also sees
// its restore name.
struct Slot {
    std::atomic<char*> path{nullptr};
    char* restore = nullptr;
};

Slot slots[TemporaryFiles::kSlots];

char* Copy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

// The calling thread's mask: the program holds signals back while other
// threads of its own run beside it.
void HoldSignals(int how, const sigset_t* set, sigset_t* old)
{
    pthread_sigmask(how, set, old);
}

sigset_t TidySignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

extern "C" void TidyAndEnd(int signalNumber)
{
    // The handler was reset to the default on entry, and the signal stays
    // blocked while it runs: raised again, it ends the process as soon as
    // the handler returns.
    TemporaryFiles::Tidy();
    raise(signalNumber);
}

}  // namespace

int TemporaryFiles::Note(const char* path, const char* restore)
{
    for (int ticket = 0; ticket < kSlots; ++ticket) {
        Slot& slot = slots[ticket];
        if (slot.path.load() != nullptr)
            continue;
        char* pathCopy = Copy(path);
        char* restoreCopy = Copy(restore);
        if (pathCopy == nullptr || (restore != nullptr && restoreCopy == nullptr)) {
            std::free(pathCopy);
            std::free(restoreCopy);
            return -1;
        }
        slot.restore = restoreCopy;
        slot.path.store(pathCopy);
        return ticket;
    }
    return -1;
}

void TemporaryFiles::Forget(int ticket)
{
    if (ticket < 0 || ticket >= kSlots)
        return;
    Slot& slot = slots[ticket];
    char* path = slot.path.exchange(nullptr);
    std::free(path);
    std::free(slot.restore);
    slot.restore = nullptr;
}

void TemporaryFiles::Tidy() noexcept
{
    for (Slot& slot : slots) {
        // The copies are not freed: free is not safe in a handler, and the
        // process ends right after.
        const char* path = slot.path.exchange(nullptr);
        if (path == nullptr)
            continue;
        if (slot.restore != nullptr)
            rename(path, slot.restore);
        else
            unlink(path);
    }
}

void TemporaryFiles::TidyOnSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = TidyAndEnd;
    // A second signal while tidying waits; the first one ends the process.
    action.sa_mask = TidySignals();
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

TemporaryFiles::SignalHold::SignalHold()
{
    const sigset_t set = TidySignals();
    HoldSignals(SIG_BLOCK, &set, &saved);
}

TemporaryFiles::SignalHold::~SignalHold()
{
    HoldSignals(SIG_SETMASK, &saved, nullptr);
}

}  // namespace Tervalion
