// A file opened once for reading and then read by byte position, by any
// number of readers on any number of threads at once: every read names its
// own position (pread), so no reader moves another's. All of them read the
// one file that the name led to when it was opened, whatever is renamed over
// that name or removed later.
#pragma once

#include <cstddef>

namespace Tervalion {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();                       // closes the file
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // ---- Opening and closing (not while it is being read) ----
    // Closes the file open before, then opens path; false, with errno and
    // OpenError() telling why, when it cannot be opened.
    [[nodiscard]] bool Open(const char* path);
    void Close();
    bool IsOpen() const { return fd >= 0; }
    // The system's error number of the last Open that failed; 0 after one that did not.
    int OpenError() const { return openError; }

    // ---- Reading ----
    // Up to n bytes from byte position on into dst: n unless the file ends
    // first; -1, with errno telling why, when the system fails to read (a
    // folder, a FIFO) or no file is open.
    long long ReadAt(char* dst, std::size_t n, long long position) const;

private:
    int fd = -1;
    int openError = 0;
};

}  // namespace Tervalion
