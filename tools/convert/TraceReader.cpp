#include "TraceReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DateTime.h"

namespace Corvane {

TraceReader::TraceReader()
    : tempPath(Tervalion::DateTime().Format("temp%y%M%D%h%m%s"))
{
}

TraceReader::~TraceReader()
{
    RemoveTemporaryFile();
}

bool TraceReader::Open(String& path)
{
    String compressed;
    if (path.EndsWith(".gz")) {
        compressed = path;
        path.DropLast(3);
    } else if (!FileReader::Exists(path)) {
        compressed = path + ".gz";
        if (!FileReader::Exists(compressed))
            return false;
    }

    bool read = false;
    if (compressed.length == 0) {
        read = ReadFile(path);
    } else if (Decompress(compressed)) {
        read = ReadFile(tempPath);
    }
    RemoveTemporaryFile();
    return read;
}

bool TraceReader::ReadFile(const String& path)
{
    // Only a regular file can be a trace: a pipe or a device could block or
    // never end, and a folder holds no data.
    struct stat status;
    if (stat(path.data, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > INT_MAX)
        return false;
    fileSize = static_cast<std::uint64_t>(status.st_size);
    if (!FileReader::Open(path))
        return false;
    const bool read = ReadFormat() && PeaksInsideTrace();
    Close();
    return read;
}

bool TraceReader::ReadFormat()
{
    char magic[4];
    if (ReadExactly(0, magic, 4)) {
        if (std::memcmp(magic, ".scf", 4) == 0)
            return ReadScf();
        if (std::memcmp(magic, "ABIF", 4) == 0)
            return ReadAbif(0);
    }
    if (ReadExactly(128, magic, 4) && std::memcmp(magic, "ABIF", 4) == 0)
        return ReadAbif(128);
    return false;
}

bool TraceReader::Decompress(const String& compressed)
{
    // A fresh file that nobody else can have prepared: created exclusively in
    // the folder for temporary files, never in the working folder.
    const char* folder = std::getenv("TMPDIR");
    String name(folder != nullptr && folder[0] != '\0' ? folder : "/tmp");
    if (!name.EndsWith('/'))
        name.Append('/');
    name.Append(tempPath);
    name.Append(".XXXXXX");
    std::vector<char> pattern(name.data, name.data + name.length + 1);
    const int output = mkstemp(pattern.data());
    if (output < 0)
        return false;
    tempPath = pattern.data();
    tempCreated = true;

    // gunzip reads its own argument; a path that begins with '-' is given
    // with "./" in front so that it can never be taken for an option.
    String argument = compressed;
    if (argument.StartsWith('-'))
        argument.Prepend("./");
    const pid_t child = fork();
    if (child == 0) {
        // The output goes into the temporary file; the tool's own complaints
        // are dropped, as the converter reports the trace itself.
        // With the converter's own standard streams closed, the temporary
        // file and /dev/null may have become descriptors 0, 1 or 2
        // themselves; both are moved above them before being put in place.
        const int quiet = open("/dev/null", O_WRONLY);
        const int out = fcntl(output, F_DUPFD, STDERR_FILENO + 1);
        const int err = quiet < 0 ? -1 : fcntl(quiet, F_DUPFD, STDERR_FILENO + 1);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        close(out);
        close(err);
        if (output > STDERR_FILENO)
            close(output);
        if (quiet > STDERR_FILENO)
            close(quiet);
        char* const arguments[] = {const_cast<char*>("gunzip"), const_cast<char*>("-c"),
                                   const_cast<char*>("-f"), argument.data, nullptr};
        execvp("gunzip", arguments);
        _exit(127);
    }
    close(output);
    if (child < 0)
        return false;
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void TraceReader::RemoveTemporaryFile()
{
    if (!tempCreated)
        return;
    unlink(tempPath.data);
    tempCreated = false;
}

void TraceReader::GetTraces(std::uint16_t* out[kChannels], std::uint32_t& count) const
{
    count = sampleCount;
    for (int k = 0; k < kChannels; ++k) {
        out[k] = new std::uint16_t[sampleCount]();
        if (!channels[k].empty())
            std::memcpy(out[k], channels[k].data(), sampleCount * sizeof(std::uint16_t));
    }
}

bool TraceReader::GetBases(String& letters, String& qualityBytes,
                           Tervalion::Vector<long>& peakList) const
{
    if (baseCount == 0)
        return false;
    const int n = static_cast<int>(baseCount);
    letters.AssignBytes(bases.data(), n);
    std::vector<long> positions(peaks.begin(), peaks.end());
    peakList.Assign(positions.data(), n + 1);
    for (unsigned char quality : qualities) {
        if (static_cast<signed char>(quality) > 9) {
            qualityBytes.AssignBytes(reinterpret_cast<const char*>(qualities.data()), n);
            return true;
        }
    }
    return false;
}

bool TraceReader::Fits(std::uint64_t offset, std::uint64_t size) const
{
    return offset <= fileSize && size <= fileSize - offset;
}

bool TraceReader::ReadExactly(std::uint64_t offset, void* out, std::uint64_t size)
{
    if (!Fits(offset, size))
        return false;
    if (size == 0)
        return true;
    return Seek(static_cast<int>(offset)) &&
           ReadBytes(static_cast<char*>(out), static_cast<int>(size)) == static_cast<int>(size);
}

bool TraceReader::PeaksInsideTrace() const
{
    for (std::uint32_t b = 0; b < baseCount; ++b) {
        if (peaks[b] >= sampleCount)
            return false;
    }
    return true;
}

std::uint32_t TraceReader::BigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint16_t TraceReader::BigEndian16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace Corvane
