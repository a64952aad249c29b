// A file that is replaced completely or not at all: the text is written to a
// new temporary file beside the target, and one rename puts it in place, so
// at every moment either the old or the new file is there.
//
// Temporary names are hidden, of one short length and carry the process id
// (TemporaryFiles::TemporaryName), so every target name that fits the file
// system can be replaced, and a later run can tell the files of a killed
// process. Each temporary file is noted with TemporaryFiles and marked as in
// use while it exists: SIGINT and SIGTERM remove it, once
// TemporaryFiles::TidyOnSignals is in force, and TemporaryFiles::RemoveDeadFiles
// removes it once its process is gone.
//
// One replacement belongs to one thread; replacements on different threads
// share nothing but the list of TemporaryFiles.
#pragma once

#include "FileWriter.h"
#include "String.h"

namespace Tervalion {

class ReplacementFile : public FileWriter {
public:
    ReplacementFile();                   // 1024-byte buffer
    explicit ReplacementFile(int size);  // size-byte buffer
    // Removes a temporary file that was not committed; a revertible commit
    // that was neither settled nor reverted stands.
    ~ReplacementFile() override;

    // ---- Writing ----
    // Creates a fresh temporary file for path (a hidden name beside it, never
    // an existing one, never through a link); false when it cannot be created.
    [[nodiscard]] bool Begin(const String& path);
    // Makes the commits of this replacement durable: the new text is on the
    // disk before it takes the target's name, and the folder's new entry is
    // on the disk after. Lasts until the next Begin.
    void SetDurable(bool on);
    // Closes the temporary file, which then holds the whole text, and gives it
    // the mode of a newly created file; false, with the temporary file
    // removed, when anything failed.
    [[nodiscard]] bool Finish();
    // Finishes the temporary file when that is not done yet and renames it to
    // the target; false, with the temporary file removed, when anything failed.
    [[nodiscard]] bool Commit();
    // Commits like Commit, the new file with exactly the permission bits of
    // mode (set before the rename, so the target never has other bits).
    [[nodiscard]] bool CommitWithMode(unsigned int mode);
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

    // ---- Replacing files together ----
    // Commits like Commit, but keeps the file it replaces under a hidden name
    // beside the target until Settle or Revert, so that the replacement can
    // still be undone when a file replaced with it fails: a second name of
    // it, where the file system has no hard links the file itself moved
    // aside (a later run puts it back), and where it has neither a copy. A
    // signal in the meantime undoes it. False, with nothing changed, when it
    // fails.
    [[nodiscard]] bool CommitRevertibly();
    // Takes the target's file away from its name ahead of Commit, which then
    // puts the new file at a free name, so that files replaced with it can go
    // in place while this one has neither its old nor its new file. The old
    // file is kept under a hidden name until Settle or Revert as a revertible
    // commit keeps it, but one that a later run removes, never puts back. A
    // signal in the meantime undoes it, and so does the destructor or Begin
    // when no Commit came. False, with nothing changed, when it fails.
    [[nodiscard]] bool SetAside();
    // Undoes the revertible commit or the setting aside: the old file is back
    // at the target, or the new file is removed from it when there was none.
    // False when that failed.
    bool Revert();
    // Lets the revertible commit (or the Commit after SetAside) stand and
    // removes the old file it kept.
    void Settle();

    // ---- Replacing a file that has a backup name ----
    // How CommitWithBackup ended.
    enum class BackupOutcome {
        kReplaced,      // the new file is in place, the backup name as asked
        kNotWritten,    // the text could not be written or closed; nothing changed
        kNoBackup,      // the old file could not be kept as the backup; nothing changed
        kNotRenamed,    // the new file could not be put in place; the target is the old file
    };
    // Commits as Commit does; the new file keeps the permission bits of the
    // file it replaces. With keepBackup the old file is first kept under
    // BackupPath() (a second name of it, or a copy where the file system has
    // no links), in place of any older backup; without it, whatever stands
    // at BackupPath() stays as it is, for it may be the user's own copy. The
    // temporary file never stays behind.
    [[nodiscard]] BackupOutcome CommitWithBackup(bool keepBackup);
    // The target followed by ".bak".
    String BackupPath() const;

    // ---- What happened ----
    // The path given to the last Begin.
    const String& Target() const { return target; }
    // The temporary file's name; after a Begin that failed, the last name tried.
    const String& Temporary() const { return temporary.length != 0 ? temporary : attempted; }
    // The system's error number of the last failure of Begin, Finish, a
    // commit or Revert (ENOSPC, EROFS, ...); 0 when nothing failed since Begin.
    // A failed write counts too.
    int Error() const { return failure != 0 ? failure : FileWriter::Error(); }

private:
    // Creates the temporary file, or a second name for the target's old file.
    bool CreateTemporary();
    // Keeps the target's old file under kept (freeTarget: away from the
    // target, under a name a later run removes); false after NoteFailure.
    bool KeepOldFile(bool freeTarget);
    bool MoveOldFile(String (*draw)(const String&));
    bool LinkOldFile();
    bool CopyOldFile(unsigned int mode);
    // Ends what a revertible commit or SetAside left undecided: a Commit
    // that came stands, an old file set aside for none goes back.
    void LetGo();
    void ForgetKept();
    void ForgetTemporary();
    // Keeps the target's file under backup with the given permission bits.
    bool KeepBackup(const String& backup, unsigned int mode);
    bool CopyTargetTo(const String& backup, unsigned int mode);
    // Notes number (an errno) as the reason of a failure; returns false.
    bool NoteFailure(int number);

    String target;          // the file to replace
    String temporary;       // where the text goes until Commit; empty when none
    String attempted;       // the last temporary name Begin tried
    String kept;            // the replaced file until Settle or Revert; empty when none
    bool keptNothing = false;   // the revertible commit replaced no file
    bool keptBeside = false;    // kept is a second name or a copy of the file still at the target
    bool reverting = false;     // a revertible commit or SetAside awaits Settle or Revert
    bool setAside = false;      // SetAside freed the target, and no Commit has filled it yet
    int temporaryTicket = -1;   // TemporaryFiles notes of temporary and kept
    int keptTicket = -1;
    int temporaryMark = -1;     // descriptors that mark temporary and kept as in use
    int keptMark = -1;
    bool finished = false;  // the temporary file is closed and complete
    bool durable = false;   // commits wait for the disk (SetDurable)
    int failure = 0;        // errno of the last failure
};

}  // namespace Tervalion
