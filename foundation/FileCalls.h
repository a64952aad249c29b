// The system calls through which the project's lock and the tidying after a
// killed run open, write and remove files, as one table that the code is
// given. A test gives a table whose calls fail as they fail for another user
// (EACCES) or on a full disk (ENOSPC): faults that a test running as root
// cannot bring about otherwise. The programs use the system's own calls.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace Tervalion {

struct FileCalls {
    int (*openFile)(const char* path, int flags, mode_t mode);
    ssize_t (*writeAt)(int fd, const void* data, std::size_t size, off_t offset);
    int (*removeName)(const char* path);

    // The system's open, pwrite and unlink.
    static const FileCalls& System();
};

}  // namespace Tervalion
