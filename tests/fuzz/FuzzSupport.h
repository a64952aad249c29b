// Helpers shared by the fuzz targets: a temporary input file or folder of the
// process and a silent standard error stream.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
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

// Removes a folder and everything in it (folders of folders included).
inline void RemoveFolder(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string inner = path + "/" + name;
            struct stat status;
            if (lstat(inner.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                RemoveFolder(inner);
            else
                unlink(inner.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

// A new empty folder under /tmp whose name starts with prefix, holding the
// project folders edit_dir, phd_dir and poly_dir; it is removed with all
// its files when the process exits normally. Aborts when none can be made.
inline const std::string& MakeProjectFolder(const char* prefix)
{
    static std::string path;
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path = pattern;
    for (const char* folder : {"/edit_dir", "/phd_dir", "/poly_dir"}) {
        if (mkdir((path + folder).c_str(), 0700) != 0)
            std::abort();
    }
    std::atexit([] { RemoveFolder(path); });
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
