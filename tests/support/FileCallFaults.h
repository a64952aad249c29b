// Stand-ins for the calls of FileCalls: a file system without hard links
// and without RENAME_NOREPLACE (as FUSE file systems on libfuse 2 and SMB
// are), and the calls in use for a while. For test programs that link the
// foundation.
#pragma once

#include <cerrno>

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
