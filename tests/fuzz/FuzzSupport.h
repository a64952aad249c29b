// Helpers shared by the fuzz targets: a temporary input file of the process
// and a silent standard error stream.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

namespace FuzzSupport {

// A new empty file under /tmp whose name starts with prefix; it is removed
// when the process exits normally. Aborts when none can be made.
inline const std::string& MakeInputFile(const char* prefix)
{
    static std::string path;
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        std::abort();
    close(fd);
    path = pattern;
    std::atexit([] { unlink(path.c_str()); });
    return path;
}

// Replaces the file's contents by the input; aborts when that fails.
inline void WriteInput(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    if (std::fclose(file) != 0)
        std::abort();
}

// Messages of the code under test would drown the fuzzer's own output, which
// goes to the same descriptor: std::cerr alone is made to drop everything.
inline void SilenceErrorStream()
{
    class SilentBuffer : public std::streambuf {
    protected:
        int overflow(int c) override { return traits_type::not_eof(c); }
    };
    static SilentBuffer silent;
    std::cerr.rdbuf(&silent);
}

}  // namespace FuzzSupport
