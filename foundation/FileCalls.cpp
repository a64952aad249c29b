// The system's own file calls.
#include "FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace Tervalion {

namespace {

// open takes its mode as a variable argument; the table needs a fixed one.
int OpenFile(const char* path, int flags, mode_t mode)
{
    return open(path, flags, mode);
}

}  // namespace

const FileCalls& FileCalls::System()
{
    static const FileCalls calls{OpenFile, pwrite, unlink};
    return calls;
}

}  // namespace Tervalion
