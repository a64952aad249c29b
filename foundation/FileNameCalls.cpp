// The table of the calls that name, move and unname files.
#include "FileNameCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Tervalion {

namespace {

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
    // AT_FDCWD resolves relative paths against the working directory, as rename does.
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int SystemUnlink(const char* path)
{
    return ::unlink(path);
}

}  // namespace

FileNameCalls FileNameCalls::System()
{
    // The entries must follow the member order: the first three share one type, so a swap would
    // still compile.
    return {SystemLink, SystemRename, SystemRenameNoReplace, SystemUnlink};
}

FileNameCalls& FileNameCalls::Current()
{
    // Filled once, on the first call; a replaced entry stays in effect for later callers.
    static FileNameCalls current = System();
    return current;
}

}  // namespace Tervalion
