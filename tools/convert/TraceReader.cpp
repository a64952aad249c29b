#include "TraceReader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "TemporaryFiles.h"

namespace Corvane {

namespace {

// A trace file up to kWholeFileLimit bytes is read into one buffer at once;
// a larger one, far beyond any real trace, in blocks of kLargeFileBlock.
constexpr std::uint64_t kSmallestBuffer = 4096;
constexpr std::uint64_t kWholeFileLimit = std::uint64_t{1} << 24;
constexpr std::uint64_t kLargeFileBlock = std::uint64_t{1} << 20;

// The child's part of the decompression: gunzip writes the trace into the
// data pipe, its own complaints are dropped, and a failed start leaves its
// reason in the report pipe. Never returns.
[[noreturn]] void RunDecompressor(pid_t parent, int data, int report, String& argument)
{
    // The child ends with the converter, so that an interrupted run leaves
    // no decompressor behind; a converter that ended before this line was
    // reached is noticed by the changed parent.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // With the converter's own standard streams closed, the pipe and
    // /dev/null may have become descriptors 0, 1 or 2 themselves; both are
    // moved above them before being put in place.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int out = fcntl(data, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = quiet < 0 ? -1 : fcntl(quiet, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (out >= 0 && err >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0) {
        char* const arguments[] = {const_cast<char*>("gunzip"), const_cast<char*>("-c"),
                                   const_cast<char*>("-f"), argument.data, nullptr};
        execvp("gunzip", arguments);
    }
    const int failure = errno != 0 ? errno : EBADF;
    ssize_t written = write(report, &failure, sizeof failure);
    (void)written;
    _exit(127);
}

}  // namespace

TraceReader::TraceReader()
    : tempPath(Tervalion::DateTime().Format("temp%y%M%D%h%m%s"))
{
}

TraceReader::~TraceReader()
{
    if (tempOutput >= 0)
        close(tempOutput);
    RemoveTemporaryFile();
}

bool TraceReader::Open(String& path)
{
    bool read = Locate(path) && (!compressed || MakeTemporaryFile()) && ReadLocated();
    RemoveTemporaryFile();
    return read;
}

bool TraceReader::Locate(String& path)
{
    String compressedPath;
    if (path.EndsWith(".gz")) {
        compressedPath = path;
        path.DropLast(3);
    } else if (!FileReader::Exists(path)) {
        compressedPath = path + ".gz";
        if (!FileReader::Exists(compressedPath)) {
            sourcePath = path;
            return false;
        }
    }
    compressed = compressedPath.length != 0;
    sourcePath = compressed ? compressedPath : path;
    return true;
}

bool TraceReader::ReadLocated()
{
    if (!compressed)
        return ReadFile(sourcePath);
    return Decompress() && ReadFile(tempPath);
}

bool TraceReader::ReadFile(const String& path)
{
    // Only a regular file can be a trace: a pipe or a device could block or
    // never end, and a folder holds no data.
    struct stat status;
    if (stat(path.data, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > INT_MAX)
        return false;
    fileSize = static_cast<std::uint64_t>(status.st_size);
    // One block for the whole file, read at once: the formats jump between
    // their blocks, which would otherwise cost a read for every jump.
    const std::uint64_t whole = fileSize + 1;
    SetBufferSize(static_cast<int>(whole > kWholeFileLimit ? kLargeFileBlock
                                                           : std::max(whole, kSmallestBuffer)));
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

bool TraceReader::MakeTemporaryFile()
{
    // A fresh file that nobody else can have prepared: created exclusively in
    // the folder for temporary files, never in the working folder.
    const char* folderVariable = std::getenv("TMPDIR");
    String folder(folderVariable != nullptr && folderVariable[0] != '\0' ? folderVariable : "/tmp");
    if (!folder.EndsWith('/'))
        folder.Append('/');
    String name = folder + tempPath;
    name.Append(".XXXXXX");
    std::vector<char> pattern(name.data, name.data + name.length + 1);
    {
        Tervalion::TemporaryFiles::SignalHold hold;
        tempOutput = mkostemp(pattern.data(), O_CLOEXEC);
        if (tempOutput >= 0) {
            tempPath = pattern.data();
            tempCreated = true;
            tempTicket = Tervalion::TemporaryFiles::Note(tempPath.data);
        }
    }
    if (tempOutput < 0) {
        systemError = "can not make a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool TraceReader::Decompress()
{
    // The temporary file is closed here whatever happens: one reader, one decompression.
    const int output = std::exchange(tempOutput, -1);
    if (output < 0)
        return false;
    // gunzip reads its own argument; a path that begins with '-' is given
    // with "./" in front so that it can never be taken for an option.
    String argument = sourcePath;
    if (argument.StartsWith('-'))
        argument.Prepend("./");
    // The output comes through a pipe, so that its length is watched; a
    // second pipe, closed by a successful exec, carries the reason of one
    // that failed.
    int data[2];
    int report[2];
    if (pipe2(data, O_CLOEXEC) != 0) {
        systemError = String("can not start gunzip: ") + std::strerror(errno);
        close(output);
        return false;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        systemError = String("can not start gunzip: ") + std::strerror(errno);
        close(data[0]);
        close(data[1]);
        close(output);
        return false;
    }
    const pid_t parent = getpid();
    pid_t child;
    int started;
    {
        // The child must not run the converter's signal handlers, which
        // would tidy the converter's files.
        Tervalion::TemporaryFiles::SignalHold hold;
        child = fork();
        started = errno;
        if (child == 0) {
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            signal(SIGXFSZ, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            RunDecompressor(parent, data[1], report[1], argument);
        }
    }
    close(data[1]);
    close(report[1]);
    bool copied = false;
    if (child > 0) {
        copied = CopyDecompressed(data[0], output);
        // Whatever is left unread, the child is not waited for any longer.
        if (!copied)
            kill(child, SIGKILL);
    } else {
        systemError = String("can not start gunzip: ") + std::strerror(started);
    }
    close(data[0]);
    close(output);
    int failure = 0;
    if (child > 0 && read(report[0], &failure, sizeof failure) == sizeof failure && failure != 0)
        systemError = String("can not start gunzip: ") + std::strerror(failure);
    close(report[0]);
    if (child < 0)
        return false;
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    return copied && systemError.length == 0 && ended == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool TraceReader::CopyDecompressed(int input, int output)
{
    std::vector<char> block(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = read(input, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        total += static_cast<std::uint64_t>(got);
        // A file this long holds no trace: the copy stops here.
        if (total > kMaxDecompressedSize)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(output, block.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                systemError = "can not write the temporary file " + tempPath + ": " +
                              std::strerror(errno);
                return false;
            }
            done += put;
        }
    }
}

void TraceReader::RemoveTemporaryFile()
{
    if (!tempCreated)
        return;
    Tervalion::TemporaryFiles::SignalHold hold;
    unlink(tempPath.data);
    Tervalion::TemporaryFiles::Forget(tempTicket);
    tempTicket = -1;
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

}  // namespace Corvane
