// Stand-ins for the calls of FileCalls: a file system without hard links
// and without RENAME_NOREPLACE (as FUSE file systems on libfuse 2 and SMB
// are), a run interrupted at a chosen call (killed, signalled, or made to
// wait for what a test does meanwhile), and the calls in use for a while.
// For test programs that link the foundation.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

#include "FileCalls.h"

namespace FileCallFaults {

// The system's calls, but link fails with EPERM and renameNoReplace with
// EINVAL, as they fail where the file system has neither.
inline Tervalion::FileCalls WithoutLinksOrExclusiveRenames()
{
    Tervalion::FileCalls calls = Tervalion::FileCalls::System();
    calls.link = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    calls.renameNoReplace = [](const char*, const char*) {
        errno = EINVAL;
        return -1;
    };
    return calls;
}

// A call of the table as a stand-in sees it.
struct Call {
    enum class Kind { kOpen, kWrite, kLink, kRename, kRenameNoReplace, kUnlink };
    Kind kind;
    const char* path;   // the file it opens or unnames, the new name of a link or
                        // a rename; null for a write
    int flags;          // open's flags; 0 for the others
};

// An interruption of a run at one of its calls: of the calls that counts
// accepts (every call when it is empty), the one numbered chosen (from 0)
// runs act first, or once the call is made when after is set. act may end
// the process (a kill), raise a signal, or do what a test needs done at that
// moment.
struct Interruption {
    std::function<bool(const Call&)> counts;
    int chosen = 0;
    bool after = false;
    std::function<void()> act;
};

namespace Interrupting {

// The interruption in force, the calls counted so far and the calls it
// interrupts; each process has its own (a forked child a copy).
inline Interruption current;
inline std::atomic<int> counted{0};
inline Tervalion::FileCalls base;

// Makes the call seen (make runs base's part of it) with the interruption
// around it.
template <typename Make>
auto Around(const Call& seen, Make make)
{
    const bool chosen = (!current.counts || current.counts(seen)) && counted.fetch_add(1) == current.chosen;
    if (chosen && !current.after && current.act)
        current.act();
    const auto result = make();
    const int error = errno;
    if (chosen && current.after && current.act)
        current.act();
    errno = error;
    return result;
}

}  // namespace Interrupting

// The calls of base with interruption at one of them. Only one such table
// is in force in a process at a time: each call of this starts the count anew.
inline Tervalion::FileCalls Interrupted(const Tervalion::FileCalls& base, const Interruption& interruption)
{
    using Kind = Call::Kind;
    Interrupting::base = base;
    Interrupting::current = interruption;
    Interrupting::counted = 0;
    Tervalion::FileCalls calls;
    calls.openFile = [](const char* path, int flags, mode_t mode) {
        return Interrupting::Around({Kind::kOpen, path, flags},
                                    [&] { return Interrupting::base.openFile(path, flags, mode); });
    };
    calls.writeAt = [](int fd, const void* data, std::size_t size, off_t offset) {
        return Interrupting::Around({Kind::kWrite, nullptr, 0},
                                    [&] { return Interrupting::base.writeAt(fd, data, size, offset); });
    };
    calls.link = [](const char* from, const char* to) {
        return Interrupting::Around({Kind::kLink, to, 0}, [&] { return Interrupting::base.link(from, to); });
    };
    calls.rename = [](const char* from, const char* to) {
        return Interrupting::Around({Kind::kRename, to, 0}, [&] { return Interrupting::base.rename(from, to); });
    };
    calls.renameNoReplace = [](const char* from, const char* to) {
        return Interrupting::Around({Kind::kRenameNoReplace, to, 0},
                                    [&] { return Interrupting::base.renameNoReplace(from, to); });
    };
    calls.unlink = [](const char* path) {
        return Interrupting::Around({Kind::kUnlink, path, 0}, [&] { return Interrupting::base.unlink(path); });
    };
    return calls;
}

// Whether path (relative or absolute) names a file of the folder named
// folder ("phd_dir").
inline bool InFolder(const char* path, const std::string& folder)
{
    const std::string text = path != nullptr ? path : "";
    const std::size_t name = text.rfind('/');
    if (name == std::string::npos)
        return false;
    const std::size_t last = text.rfind('/', name == 0 ? 0 : name - 1);
    const std::size_t from = last == std::string::npos || last == name ? 0 : last + 1;
    return text.substr(from, name - from) == folder;
}

// Whether the call makes a temporary file of a replacement (a new file,
// made exclusively) in the folder named folder.
inline bool MakesTemporaryFileIn(const Call& call, const std::string& folder)
{
    return call.kind == Call::Kind::kOpen && (call.flags & O_EXCL) != 0 && InFolder(call.path, folder);
}

// In this process (a forked child of a test), the system's calls with
// interruption at one of them.
inline void InterruptHere(const Interruption& interruption)
{
    Tervalion::FileCalls::Current() = Interrupted(Tervalion::FileCalls::System(), interruption);
}

// The act that sends the process signalNumber, as a kill from outside
// would: SIGKILL ends it at once; SIGINT and SIGTERM wait while the thread
// holds them back (TemporaryFiles::SignalHold).
inline std::function<void()> SignalSelf(int signalNumber)
{
    return [signalNumber] { kill(getpid(), signalNumber); };
}

// While it lives, FileCalls::Current() holds the given calls; the
// earlier ones come back on destruction.
class CallsInUse {
public:
    explicit CallsInUse(const Tervalion::FileCalls& calls) : saved(Tervalion::FileCalls::Current())
    {
        Tervalion::FileCalls::Current() = calls;
    }
    ~CallsInUse() { Tervalion::FileCalls::Current() = saved; }
    CallsInUse(const CallsInUse&) = delete;
    CallsInUse& operator=(const CallsInUse&) = delete;

private:
    Tervalion::FileCalls saved;
};

}  // namespace FileCallFaults
