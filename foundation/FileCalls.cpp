// The table of the file calls, filled with the system's own.
#include "FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Tervalion {

namespace {

// open takes its mode as a variable argument; the table needs a fixed one.
int SystemOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

ssize_t SystemWriteAt(int fd, const void* data, std::size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}

int SystemLink(const char* from, const char* to)
{
    return ::link(from, to);
}

int SystemRename(const char* from, const char* to)
{
    return std::rename(from, to);
}

int SystemRenameNoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int SystemUnlink(const char* path)
{
    return ::unlink(path);
}

}  // namespace

FileCalls FileCalls::System()
{
    return {SystemOpen, SystemWriteAt, SystemLink, SystemRename, SystemRenameNoReplace, SystemUnlink};
}

FileCalls& FileCalls::Current()
{
    static FileCalls current = System();
    return current;
}

}  // namespace Tervalion
