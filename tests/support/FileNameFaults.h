// Stand-ins for the calls of FileNameCalls: a file system without hard links
// and without RENAME_NOREPLACE (as FUSE file systems on libfuse 2 and SMB
// are), and the calls in use for a while. For test programs that link the
// foundation.
#pragma once

#include <cerrno>

#include "FileNameCalls.h"

namespace FileNameFaults {

// The system's calls, but link fails with EPERM and renameNoReplace with
// EINVAL, as they fail where the file system has neither.
inline Tervalion::FileNameCalls WithoutLinksOrExclusiveRenames()
{
    Tervalion::FileNameCalls calls = Tervalion::FileNameCalls::System();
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

// While it lives, FileNameCalls::Current() holds the given calls; the
// earlier ones come back on destruction.
class CallsInUse {
public:
    explicit CallsInUse(const Tervalion::FileNameCalls& calls) : saved(Tervalion::FileNameCalls::Current())
    {
        Tervalion::FileNameCalls::Current() = calls;
    }
    ~CallsInUse() { Tervalion::FileNameCalls::Current() = saved; }
    CallsInUse(const CallsInUse&) = delete;
    CallsInUse& operator=(const CallsInUse&) = delete;

private:
    Tervalion::FileNameCalls saved;
};

}  // namespace FileNameFaults
