// Helpers shared by the buffered reader and writer.
#pragma once

#include <sys/stat.h>

#include <cstddef>

namespace Tervalion {
namespace FileBlock {

// Block size of a reader or writer built without one.
constexpr int defaultSize = 1024;

// One of the six white-space characters of the POSIX locale.
inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A block buffer of size bytes; none for a size of 0 or less.
inline char* NewBuffer(int size)
{
    return size > 0 ? new char[static_cast<std::size_t>(size)] : nullptr;
}

// True when the file system reports an entry of any kind at path.
inline bool Exists(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

}  // namespace FileBlock
}  // namespace Tervalion
