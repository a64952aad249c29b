// The system calls that give a file a name, move it to another or take a
// name away: link, rename, renameat2 with RENAME_NOREPLACE and unlink, as
// the file replacements and the put-back of moved-aside files make them.
// They go through one table, so that a test can stand in for a file system
// that lacks some of them (no hard links, no RENAME_NOREPLACE: FUSE file
// systems on libfuse 2, SMB), or stop the process between two of them as a
// kill would. The programs never change the table.
#pragma once

namespace Tervalion {

struct FileNameCalls {
    // Each as the system call: 0 on success, else -1 with errno set.
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    // Moves from to to where nothing stands at to; EEXIST where something does.
    int (*renameNoReplace)(const char* from, const char* to);
    int (*unlink)(const char* path);

    // The system's own calls.
    static FileNameCalls System();
    // The calls in use: the system's own unless a test put in others.
    static FileNameCalls& Current();
};

}  // namespace Tervalion
