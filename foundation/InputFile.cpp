// InputFile: opening a file by its name once, and reading it by position (pread).
#include "InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Tervalion {

InputFile::~InputFile()
{
    Close();
}

bool InputFile::Open(const char* path)
{
    Close();
    fd = open(path, O_RDONLY | O_CLOEXEC);
    openError = fd < 0 ? errno : 0;
    return fd >= 0;
}

void InputFile::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

long long InputFile::ReadAt(char* dst, std::size_t n, long long position) const
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    std::size_t got = 0;
    while (got < n) {
        const ssize_t count = pread(fd, dst + got, n - got, static_cast<off_t>(position) + static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    return static_cast<long long>(got);
}

}  // namespace Tervalion
