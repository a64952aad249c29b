// The system calls through which the project opens, writes, names, moves and
// unnames the files it replaces, locks and tidies: open, pwrite, link,
// rename, renameat2 with RENAME_NOREPLACE and unlink. They go through one
// table, so that a test can stand in for what it cannot bring about
// otherwise: a file system that lacks some of them (no hard links, no
// RENAME_NOREPLACE: FUSE file systems on libfuse 2, SMB), another user's
// files (EACCES, where the tests run as root), a full disk (ENOSPC), or a
// process stopped between two of them as a kill would stop it. The programs
// never change the table.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace Tervalion {

struct FileCalls {
    // Each as the system call: the result, or -1 with errno set.
    int (*openFile)(const char* path, int flags, mode_t mode);
    ssize_t (*writeAt)(int fd, const void* data, std::size_t size, off_t offset);
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    // Moves from to to where nothing stands at to; EEXIST where something does.
    int (*renameNoReplace)(const char* from, const char* to);
    int (*unlink)(const char* path);

    // The system's own calls.
    static FileCalls System();
    // The calls in use: the system's own unless a test put in others.
    static FileCalls& Current();
};

}  // namespace Tervalion
