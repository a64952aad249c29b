// Temporary files noted for tidying at SIGINT and SIGTERM, their names, and
// the removal of those that killed processes left behind.
#include "TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileCalls.h"

namespace Tervalion {

namespace {

// One noted file: its path and the name to rename it back to (null: remove
// it), in one block that a slot publishes with one atomic store, so that a
// handler on any thread sees both or neither.
struct Entry {
    const char* path;
    const char* restore;
};

std::atomic<Entry*> slots[TemporaryFiles::kSlots];

Entry* NewEntry(const char* path, const char* restore)
{
    const std::size_t pathSize = std::strlen(path) + 1;
    const std::size_t restoreSize = restore != nullptr ? std::strlen(restore) + 1 : 0;
    // The texts follow the entry in the same block.
    Entry* entry = static_cast<Entry*>(std::malloc(sizeof(Entry) + pathSize + restoreSize));
    if (entry == nullptr)
        return nullptr;
    char* texts = reinterpret_cast<char*>(entry + 1);
    std::memcpy(texts, path, pathSize);
    entry->path = texts;
    entry->restore = nullptr;
    if (restore != nullptr) {
        std::memcpy(texts + pathSize, restore, restoreSize);
        entry->restore = texts + pathSize;
    }
    return entry;
}

// The calling thread's mask: the program holds signals back while other
// threads of its own run beside it.
void HoldSignals(int how, const sigset_t* set, sigset_t* old)
{
    pthread_sigmask(how, set, old);
}

sigset_t TidySignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

extern "C" void TidyAndEnd(int signalNumber)
{
    // The handler was reset to the default on entry, and the signal stays
    // blocked while it runs: raised again, it ends the process as soon as
    // the handler returns.
    TemporaryFiles::Tidy();
    raise(signalNumber);
}

// ---- Names ----

const char kPrefix[] = ".tmp";
constexpr int kPrefixLength = 4;
constexpr int kRandomLength = 6;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool InAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Six characters that differ between calls and between processes: the
// process, the clock and a counter, mixed.
void AppendRandom(String& name)
{
    static std::atomic<std::uint64_t> counter{0};
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = (static_cast<std::uint64_t>(getpid()) << 40) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      static_cast<std::uint64_t>(now.tv_nsec) ^
                      (++counter * 0x9e3779b97f4a7c15ULL);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    for (int i = 0; i < kRandomLength; ++i) {
        name.Append(kAlphabet[x % 62]);
        x /= 62;
    }
}

// Whether name is one of the names above: then process holds its process id
// and ownName the name it was moved aside from (empty for a temporary file).
bool ParseName(const char* name, long& process, std::string& ownName)
{
    if (std::strncmp(name, kPrefix, kPrefixLength) != 0)
        return false;
    const char* p = name + kPrefixLength;
    if (*p < '1' || *p > '9')
        return false;
    process = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 9)
            return false;
        process = process * 10 + (*p - '0');
    }
    if (*p++ != '.')
        return false;
    for (int i = 0; i < kRandomLength; ++i, ++p) {
        if (!InAlphabet(*p))
            return false;
    }
    if (*p == '\0') {
        ownName.clear();
        return true;
    }
    if (*p++ != '.')
        return false;
    ownName = p;
    return !ownName.empty() && ownName != "." && ownName != "..";
}

// Puts the moved-aside file at path back at ownPath, never over a file that
// stands there.
bool PutBack(const std::string& path, const std::string& ownPath)
{
    const FileCalls& calls = FileCalls::Current();
    if (calls.renameNoReplace(path.c_str(), ownPath.c_str()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a second name, then the first goes.
    if (calls.link(path.c_str(), ownPath.c_str()) == 0) {
        calls.unlink(path.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // One with neither (FUSE file systems on libfuse 2, SMB) has no call that
    // refuses a name that is taken: the file is renamed once its own name is
    // seen free, the moment before. A copy would have to take the name the
    // same way.
    struct stat own;
    if (lstat(ownPath.c_str(), &own) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && calls.rename(path.c_str(), ownPath.c_str()) == 0;
}

// Removes or puts back the dead file name of folder; nothing for a file that
// is in use, is no plain file (a link among them) or changed meanwhile. One
// that cannot be opened cannot be seen not to be in use: it stays, failed.
void RemoveDeadFile(const std::string& folder, const std::string& name, const std::string& ownName,
                    TemporaryFiles::Leftovers& leftovers)
{
    const std::string path = folder + name;
    const int fd = FileCalls::Current().openFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno != ENOENT && errno != ELOOP)
            leftovers.failed.push_back({path, errno});
        return;
    }
    struct stat opened;
    struct stat named;
    // The exclusive lock is refused while any process marks the file as in
    // use; held, the file is the one still under that name.
    const bool dead = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
                      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    if (dead) {
        const std::string ownPath = folder + ownName;
        struct stat own;
        if (!ownName.empty() && lstat(ownPath.c_str(), &own) != 0 && errno == ENOENT) {
            if (PutBack(path, ownPath))
                leftovers.restored.push_back(ownPath);
            else
                leftovers.failed.push_back({path, errno});
        } else if (unlink(path.c_str()) == 0) {
            ++leftovers.removed;
        } else {
            leftovers.failed.push_back({path, errno});
        }
    }
    close(fd);
}

}  // namespace

int TemporaryFiles::Note(const char* path, const char* restore)
{
    Entry* entry = NewEntry(path, restore);
    if (entry == nullptr)
        return -1;
    for (int ticket = 0; ticket < kSlots; ++ticket) {
        Entry* empty = nullptr;
        if (slots[ticket].compare_exchange_strong(empty, entry))
            return ticket;
    }
    std::free(entry);
    return -1;
}

void TemporaryFiles::Forget(int ticket)
{
    if (ticket < 0 || ticket >= kSlots)
        return;
    std::free(slots[ticket].exchange(nullptr));
}

void TemporaryFiles::Tidy() noexcept
{
    for (std::atomic<Entry*>& slot : slots) {
        // The entries are not freed: free is not safe in a handler, and the
        // process ends right after.
        const Entry* entry = slot.exchange(nullptr);
        if (entry == nullptr)
            continue;
        if (entry->restore != nullptr)
            rename(entry->path, entry->restore);
        else
            unlink(entry->path);
    }
}

String TemporaryFiles::TemporaryName(const String& path)
{
    String name;
    name.AssignFirst(path, path.LastIndexOf('/') + 1);
    name.Append(kPrefix);
    name.Append(std::to_string(getpid()).c_str());
    name.Append('.');
    AppendRandom(name);
    return name;
}

String TemporaryFiles::MovedAsideName(const String& path)
{
    String name = TemporaryName(path);
    name.Append('.');
    name.Append(path.data + path.LastIndexOf('/') + 1);
    return name;
}

int TemporaryFiles::MarkInUse(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        flock(fd, LOCK_SH | LOCK_NB);
    return fd;
}

TemporaryFiles::Leftovers TemporaryFiles::RemoveDeadFiles(const std::string& folder)
{
    Leftovers leftovers;
    // The names first: the folder changes as the files go.
    std::vector<std::pair<std::string, std::string>> dead;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return leftovers;
    while (const dirent* entry = readdir(listing)) {
        long process = 0;
        std::string ownName;
        if (ParseName(entry->d_name, process, ownName) && ProcessIsGone(process))
            dead.emplace_back(entry->d_name, ownName);
    }
    closedir(listing);
    for (const auto& [name, ownName] : dead)
        RemoveDeadFile(folder, name, ownName, leftovers);
    return leftovers;
}

bool TemporaryFiles::ProcessIsGone(long process)
{
    if (process == static_cast<long>(getpid()))
        return false;
    return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

void TemporaryFiles::TidyOnSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = TidyAndEnd;
    // A second signal while tidying waits; the first one ends the process.
    action.sa_mask = TidySignals();
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

// How many holds the calling thread is inside: only the outermost changes
// the mask, since the ones within it would find the signals held already.
static thread_local int holdDepth = 0;

TemporaryFiles::SignalHold::SignalHold()
{
    if (holdDepth++ > 0)
        return;
    const sigset_t set = TidySignals();
    HoldSignals(SIG_BLOCK, &set, &saved);
}

TemporaryFiles::SignalHold::~SignalHold()
{
    if (--holdDepth > 0)
        return;
    HoldSignals(SIG_SETMASK, &saved, nullptr);
}

}  // namespace Tervalion
