// A file replaced through a complete temporary file and one rename.
#include "ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "TemporaryFiles.h"

namespace Tervalion {

namespace {

// Attempts at a fresh hidden name before giving up.
constexpr int kNameAttempts = 100;
// Bytes read at a time when a backup has to be a copy.
constexpr int kCopyBlock = 65536;

// A hidden name beside path, in the same folder so that a rename stays inside
// one file system: ".tmp" and six characters drawn afresh on every call. The
// process, the clock and a counter make names that differ between calls and
// between processes; a name that exists all the same is drawn again.
String HiddenName(const String& path)
{
    static std::uint64_t counter = 0;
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
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    String name;
    name.AssignFirst(path, path.LastIndexOf('/') + 1);
    name.Append(".tmp");
    for (int i = 0; i < 6; ++i) {
        name.Append(kAlphabet[x % 62]);
        x /= 62;
    }
    return name;
}

// Draws hidden names beside path until make succeeds with one (name then
// holds it) or fails for a reason other than an existing name.
template <typename Make>
bool WithHiddenName(const String& path, String& name, Make make)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = HiddenName(path);
        if (make(name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name.Clear();
    return false;
}

}  // namespace

ReplacementFile::ReplacementFile() = default;

ReplacementFile::ReplacementFile(int size) : FileWriter(size) {}

ReplacementFile::~ReplacementFile()
{
    Discard();
    Settle();
}

bool ReplacementFile::Begin(const String& path)
{
    Discard();
    Settle();
    target = path;
    return CreateTemporary();
}

bool ReplacementFile::CreateTemporary()
{
    TemporaryFiles::SignalHold hold;
    const bool created = WithHiddenName(target, temporary, [this](const String& name) {
        attempted = name;
        return OpenExclusive(name);
    });
    if (created)
        temporaryTicket = TemporaryFiles::Note(temporary.data);
    return created;
}

bool ReplacementFile::Finish()
{
    if (temporary.length == 0)
        return false;
    if (finished)
        return true;
    bool written = Close();
    if (written) {
        // The temporary file was made private; the finished file gets the
        // permissions any newly created file of the user would get.
        const mode_t mask = umask(0);
        umask(mask);
        written = chmod(temporary.data, 0666 & ~mask) == 0;
    }
    if (!written) {
        Discard();
        return false;
    }
    finished = true;
    return true;
}

bool ReplacementFile::Commit()
{
    if (!Finish())
        return false;
    TemporaryFiles::SignalHold hold;
    if (std::rename(temporary.data, target.data) != 0) {
        Discard();
        return false;
    }
    TemporaryFiles::Forget(temporaryTicket);
    temporaryTicket = -1;
    temporary.Clear();
    finished = false;
    return true;
}

bool ReplacementFile::CommitWithMode(unsigned int mode)
{
    if (!Finish())
        return false;
    if (chmod(temporary.data, mode & 0777) != 0) {
        Discard();
        return false;
    }
    return Commit();
}

void ReplacementFile::Discard()
{
    if (temporary.length == 0)
        return;
    if (!finished)
        static_cast<void>(Close());
    TemporaryFiles::SignalHold hold;
    std::remove(temporary.data);
    TemporaryFiles::Forget(temporaryTicket);
    temporaryTicket = -1;
    temporary.Clear();
    finished = false;
}

bool ReplacementFile::CommitRevertibly()
{
    if (!Finish())
        return false;
    TemporaryFiles::SignalHold hold;
    if (!KeepOldFile()) {
        Discard();
        return false;
    }
    if (std::rename(temporary.data, target.data) != 0) {
        // Nothing was replaced: a second name goes, a moved old file comes back.
        const int renamed = errno;
        if (keptByLink)
            unlink(kept.data);
        else if (!keptNothing)
            std::rename(kept.data, target.data);
        ForgetKept();
        Discard();
        errno = renamed;
        return false;
    }
    TemporaryFiles::Forget(temporaryTicket);
    temporaryTicket = -1;
    temporary.Clear();
    finished = false;
    reverting = true;
    return true;
}

bool ReplacementFile::KeepOldFile()
{
    keptNothing = false;
    keptByLink = false;
    struct stat info;
    if (lstat(target.data, &info) != 0) {
        if (errno != ENOENT)
            return false;
        // Nothing to keep: undoing means removing the new file again.
        keptNothing = true;
        keptTicket = TemporaryFiles::Note(target.data);
        return true;
    }
    // A folder cannot be replaced by a file; the commit fails as a plain one would.
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // A second name for the old file keeps it at the target all the time.
    // Where the file system has no hard links, the old file itself moves to
    // the hidden name for the moment of the rename.
    const String& path = target;
    keptByLink = WithHiddenName(path, kept, [&path](const String& name) {
        return link(path.data, name.data) == 0;
    });
    if (!keptByLink && !WithHiddenName(path, kept, [&path](const String& name) {
            return renameat2(AT_FDCWD, path.data, AT_FDCWD, name.data, RENAME_NOREPLACE) == 0;
        }))
        return false;
    keptTicket = TemporaryFiles::Note(kept.data, target.data);
    return true;
}

bool ReplacementFile::Revert()
{
    if (!reverting)
        return false;
    TemporaryFiles::SignalHold hold;
    bool undone;
    if (keptNothing)
        undone = unlink(target.data) == 0 || errno == ENOENT;
    else
        undone = std::rename(kept.data, target.data) == 0;
    // An old file that could not be put back stays under its hidden name.
    ForgetKept();
    reverting = false;
    return undone;
}

void ReplacementFile::Settle()
{
    if (!reverting)
        return;
    TemporaryFiles::SignalHold hold;
    if (!keptNothing)
        unlink(kept.data);
    ForgetKept();
    reverting = false;
}

void ReplacementFile::ForgetKept()
{
    TemporaryFiles::Forget(keptTicket);
    keptTicket = -1;
    kept.Clear();
    keptNothing = false;
    keptByLink = false;
}

ReplacementFile::BackupOutcome ReplacementFile::CommitWithBackup(bool keepBackup)
{
    if (!Finish())
        return BackupOutcome::kNotWritten;
    struct stat old;
    const bool hasOld = stat(target.data, &old) == 0 && S_ISREG(old.st_mode);
    // Only the permission bits: a set-user or set-group bit would lend the
    // owner's rights to a file the program wrote.
    const unsigned int mode = hasOld ? old.st_mode & 0777 : 0;
    if (hasOld && chmod(temporary.data, mode) != 0) {
        Discard();
        return BackupOutcome::kNotWritten;
    }
    const String backup = BackupPath();
    if (keepBackup && hasOld && !KeepBackup(backup, mode)) {
        Discard();
        return BackupOutcome::kNoBackup;
    }
    if (!Commit())
        return BackupOutcome::kNotRenamed;
    // A name too long for a backup never had one.
    if (!keepBackup && unlink(backup.data) != 0 && errno != ENOENT && errno != ENAMETOOLONG)
        return BackupOutcome::kStaleBackup;
    return BackupOutcome::kReplaced;
}

String ReplacementFile::BackupPath() const
{
    return target + ".bak";
}

bool ReplacementFile::KeepBackup(const String& backup, unsigned int mode)
{
    // A second name of the old file, made under a hidden name and renamed
    // over the backup name, so that name always holds a complete file.
    String second;
    {
        TemporaryFiles::SignalHold hold;
        if (WithHiddenName(target, second, [this](const String& name) {
                return link(target.data, name.data) == 0;
            })) {
            if (std::rename(second.data, backup.data) == 0)
                return true;
            unlink(second.data);
            return false;
        }
    }
    // Where the file system (or its policy on links) refuses a second name,
    // a complete copy takes the backup name.
    return CopyTargetTo(backup, mode);
}

bool ReplacementFile::CopyTargetTo(const String& backup, unsigned int mode)
{
    const int in = open(target.data, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ReplacementFile copy(kCopyBlock);
    bool copied = copy.Begin(backup);
    std::vector<char> block(kCopyBlock);
    while (copied) {
        const ssize_t got = read(in, block.data(), block.size());
        if (got == 0)
            break;
        if (got < 0) {
            copied = errno == EINTR;
            continue;
        }
        copy.WriteBytes(block.data(), static_cast<int>(got));
    }
    close(in);
    copied = copied && copy.Finish() && chmod(copy.temporary.data, mode) == 0;
    return copied && copy.Commit();
}

}  // namespace Tervalion
