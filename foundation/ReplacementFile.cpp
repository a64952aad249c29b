// A file replaced through a complete temporary file and one rename.
#include "ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "FileCalls.h"
#include "TemporaryFiles.h"

namespace Tervalion {

namespace {

FileCalls& Calls()
{
    return FileCalls::Current();
}

// Attempts at a fresh hidden name before giving up.
constexpr int kNameAttempts = 100;
// Bytes read at a time when a backup has to be a copy.
constexpr int kCopyBlock = 65536;

// Draws names beside path (by draw) until make succeeds with one (name then
// holds it) or fails for a reason other than an existing name.
template <typename Draw, typename Make>
bool WithHiddenName(const String& path, String& name, Draw draw, Make make)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = draw(path);
        if (make(name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name.Clear();
    return false;
}

// The permissions a newly created file of the user gets. The mask can only
// be read by setting it, so replacements on other threads wait meanwhile;
// the files they create (private, mode 0600) do not depend on it.
mode_t NewFileMode()
{
    static std::mutex reading;
    std::lock_guard<std::mutex> lock(reading);
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Puts the folder entry of path on the disk (after a rename into it). A file
// system that cannot sync a folder has nothing more to do.
void SyncFolderOf(const String& path)
{
    String folder;
    folder.AssignFirst(path, path.LastIndexOf('/') + 1);
    const int fd = open(folder.length != 0 ? folder.data : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Puts the file's text on the disk, through the descriptor that marks it
// when there is one.
bool SyncFile(const String& path, int mark)
{
    if (mark >= 0)
        return fsync(mark) == 0;
    const int fd = open(path.data, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int reason = errno;
    close(fd);
    errno = reason;
    return synced;
}

void CloseMark(int& mark)
{
    if (mark >= 0)
        close(mark);
    mark = -1;
}

}  // namespace

ReplacementFile::ReplacementFile() = default;

ReplacementFile::ReplacementFile(int size) : FileWriter(size) {}

ReplacementFile::~ReplacementFile()
{
    Discard();
    LetGo();
}

bool ReplacementFile::Begin(const String& path)
{
    Discard();
    LetGo();
    target = path;
    durable = false;
    failure = 0;
    return CreateTemporary();
}

void ReplacementFile::SetDurable(bool on)
{
    durable = on;
}

bool ReplacementFile::NoteFailure(int number)
{
    failure = number;
    return false;
}

bool ReplacementFile::CreateTemporary()
{
    TemporaryFiles::SignalHold hold;
    const bool created = WithHiddenName(target, temporary, TemporaryFiles::TemporaryName,
                                        [this](const String& name) {
                                            attempted = name;
                                            if (OpenExclusive(name))
                                                return true;
                                            errno = FileWriter::Error();
                                            return false;
                                        });
    if (!created)
        return NoteFailure(FileWriter::Error());
    temporaryMark = TemporaryFiles::MarkInUse(temporary.data);
    temporaryTicket = TemporaryFiles::Note(temporary.data);
    return true;
}

bool ReplacementFile::Finish()
{
    if (temporary.length == 0)
        return NoteFailure(failure != 0 ? failure : EBADF);
    if (finished)
        return true;
    int reason = 0;
    if (!Close())
        reason = FileWriter::Error();
    // The temporary file was made private; the finished file gets the
    // permissions any newly created file of the user would get.
    else if (chmod(temporary.data, NewFileMode()) != 0)
        reason = errno;
    // A durable text is on the disk before anything can give it the target's name.
    else if (durable && !SyncFile(temporary, temporaryMark))
        reason = errno;
    if (reason != 0) {
        Discard();
        return NoteFailure(reason);
    }
    finished = true;
    return true;
}

bool ReplacementFile::Commit()
{
    if (!Finish())
        return false;
    TemporaryFiles::SignalHold hold;
    if (Calls().rename(temporary.data, target.data) != 0) {
        const int reason = errno;
        Discard();
        return NoteFailure(reason);
    }
    ForgetTemporary();
    setAside = false;
    if (durable)
        SyncFolderOf(target);
    return true;
}

bool ReplacementFile::CommitWithMode(unsigned int mode)
{
    if (!Finish())
        return false;
    if (chmod(temporary.data, mode & 0777) != 0) {
        const int reason = errno;
        Discard();
        return NoteFailure(reason);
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
    ForgetTemporary();
}

void ReplacementFile::ForgetTemporary()
{
    TemporaryFiles::Forget(temporaryTicket);
    temporaryTicket = -1;
    CloseMark(temporaryMark);
    temporary.Clear();
    finished = false;
}

bool ReplacementFile::CommitRevertibly()
{
    if (!Finish())
        return false;
    TemporaryFiles::SignalHold hold;
    if (!KeepOldFile(false)) {
        Discard();
        return false;
    }
    if (Calls().rename(temporary.data, target.data) != 0) {
        // Nothing was replaced: a second name or a copy goes, a moved old file comes back.
        const int reason = errno;
        if (keptBeside)
            Calls().unlink(kept.data);
        else if (!keptNothing)
            Calls().rename(kept.data, target.data);
        ForgetKept();
        Discard();
        return NoteFailure(reason);
    }
    ForgetTemporary();
    if (durable)
        SyncFolderOf(target);
    reverting = true;
    return true;
}

bool ReplacementFile::SetAside()
{
    TemporaryFiles::SignalHold hold;
    if (!KeepOldFile(true))
        return false;
    reverting = true;
    setAside = true;
    return true;
}

bool ReplacementFile::KeepOldFile(bool freeTarget)
{
    keptNothing = false;
    keptBeside = false;
    struct stat info;
    if (lstat(target.data, &info) != 0) {
        if (errno != ENOENT)
            return NoteFailure(errno);
        // Nothing to keep: undoing means removing the new file again.
        keptNothing = true;
        keptTicket = TemporaryFiles::Note(target.data);
        return true;
    }
    // A folder cannot be replaced by a file; the commit fails as a plain one would.
    if (S_ISDIR(info.st_mode))
        return NoteFailure(EISDIR);
    // The old file is marked as in use before it gets its hidden name.
    keptMark = TemporaryFiles::MarkInUse(target.data);
    // To free the target, the old file moves to a temporary name, which a
    // later run removes rather than puts back: the files replaced with this
    // one may be new by then, and the old file does not belong beside them.
    bool moved = freeTarget && MoveOldFile(TemporaryFiles::TemporaryName);
    // A second name for the old file keeps it at the target all the time, so
    // a later run may simply remove it.
    if (!moved)
        keptBeside = LinkOldFile();
    // Where the file system has no hard links, the old file itself moves to
    // a hidden name that carries its own name for the moment of the rename,
    // so that a later run can put it back.
    if (!moved && !keptBeside && !freeTarget)
        moved = MoveOldFile(TemporaryFiles::MovedAsideName);
    // Where it has neither (FUSE file systems on libfuse 2, SMB), a complete
    // copy is kept; a file of another kind cannot be copied.
    if (!moved && !keptBeside)
        keptBeside = S_ISREG(info.st_mode) && CopyOldFile(info.st_mode & 0777);
    if (!moved && !keptBeside) {
        const int reason = errno;
        CloseMark(keptMark);
        return NoteFailure(reason);
    }
    if (freeTarget && keptBeside) {
        // The old file stands under its kept name alone once the target goes.
        if (Calls().unlink(target.data) != 0) {
            const int reason = errno;
            Calls().unlink(kept.data);
            kept.Clear();
            CloseMark(keptMark);
            keptBeside = false;
            return NoteFailure(reason);
        }
        keptBeside = false;
    }
    keptTicket = TemporaryFiles::Note(kept.data, target.data);
    return true;
}

bool ReplacementFile::MoveOldFile(String (*draw)(const String&))
{
    const String& path = target;
    return WithHiddenName(path, kept, draw, [&path](const String& name) {
        return Calls().renameNoReplace(path.data, name.data) == 0;
    });
}

bool ReplacementFile::LinkOldFile()
{
    const String& path = target;
    return WithHiddenName(path, kept, TemporaryFiles::TemporaryName, [&path](const String& name) {
        return Calls().link(path.data, name.data) == 0;
    });
}

bool ReplacementFile::CopyOldFile(unsigned int mode)
{
    const bool copied =
        WithHiddenName(target, kept, TemporaryFiles::TemporaryName, [this, mode](const String& name) {
            // The copy takes its name by a rename, which would not refuse a file there.
            struct stat taken;
            if (lstat(name.data, &taken) == 0) {
                errno = EEXIST;
                return false;
            }
            if (CopyTargetTo(name, mode))
                return true;
            errno = failure;
            return false;
        });
    if (copied) {
        // The copy, not the old file, is what stays in use.
        CloseMark(keptMark);
        keptMark = TemporaryFiles::MarkInUse(kept.data);
    }
    return copied;
}

bool ReplacementFile::Revert()
{
    if (!reverting)
        return false;
    TemporaryFiles::SignalHold hold;
    bool undone;
    // Nothing stood at the target: the new file goes again, unless the
    // target was set aside and no Commit brought it.
    if (keptNothing)
        undone = setAside || Calls().unlink(target.data) == 0 || errno == ENOENT;
    else
        undone = Calls().rename(kept.data, target.data) == 0;
    if (!undone)
        failure = errno;
    // An old file that could not be put back stays under its hidden name.
    ForgetKept();
    reverting = false;
    setAside = false;
    return undone;
}

void ReplacementFile::Settle()
{
    if (!reverting)
        return;
    TemporaryFiles::SignalHold hold;
    if (!keptNothing)
        Calls().unlink(kept.data);
    ForgetKept();
    reverting = false;
    setAside = false;
}

void ReplacementFile::LetGo()
{
    if (setAside)
        static_cast<void>(Revert());
    else
        Settle();
}

void ReplacementFile::ForgetKept()
{
    TemporaryFiles::Forget(keptTicket);
    keptTicket = -1;
    CloseMark(keptMark);
    kept.Clear();
    keptNothing = false;
    keptBeside = false;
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
        const int reason = errno;
        Discard();
        NoteFailure(reason);
        return BackupOutcome::kNotWritten;
    }
    if (keepBackup && hasOld && !KeepBackup(BackupPath(), mode)) {
        const int reason = failure != 0 ? failure : errno;
        Discard();
        NoteFailure(reason);
        return BackupOutcome::kNoBackup;
    }
    if (!Commit())
        return BackupOutcome::kNotRenamed;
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
        if (WithHiddenName(target, second, TemporaryFiles::TemporaryName, [this](const String& name) {
                return Calls().link(target.data, name.data) == 0;
            })) {
            if (Calls().rename(second.data, backup.data) == 0)
                return true;
            const int reason = errno;
            Calls().unlink(second.data);
            return NoteFailure(reason);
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
        return NoteFailure(errno);
    ReplacementFile copy(kCopyBlock);
    bool copied = copy.Begin(backup);
    int reason = copy.Error();
    std::vector<char> block(kCopyBlock);
    while (copied) {
        const ssize_t got = read(in, block.data(), block.size());
        if (got == 0)
            break;
        if (got < 0) {
            copied = errno == EINTR;
            reason = errno;
            continue;
        }
        copy.WriteBytes(block.data(), static_cast<int>(got));
    }
    close(in);
    copied = copied && copy.Finish();
    if (copied && chmod(copy.temporary.data, mode) != 0) {
        reason = errno;
        copied = false;
    }
    copied = copied && copy.Commit();
    if (!copied)
        return NoteFailure(reason != 0 ? reason : copy.Error());
    return true;
}

}  // namespace Tervalion
