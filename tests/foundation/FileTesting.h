// Byte fixtures shared by the reader and writer tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

namespace FileTesting {

// The bytes of the given values, 0 to 255 each.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// A value's bytes as they lie in memory.
template <typename T>
std::string NativeBytes(T value)
{
    std::string bytes(sizeof(T), '\0');
    std::memcpy(&bytes[0], &value, sizeof(T));
    return bytes;
}

}  // namespace FileTesting
