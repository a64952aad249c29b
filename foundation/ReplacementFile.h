// A file that is replaced completely or not at all: the text is written to a
// new temporary file beside the target, and one rename puts it in place, so
// at every moment either the old or the new file is there.
//
// Temporary names are hidden and of one short fixed length (".tmp" and six
// random characters), so every target name that fits the file system can be
// replaced. Each temporary file is noted with TemporaryFiles: SIGINT and
// SIGTERM remove it, once TemporaryFiles::TidyOnSignals is in force.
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
    // Closes the temporary file, which then holds the whole text, and gives it
    // the mode of a newly created file; false, with the temporary file
    // removed, when anything failed.
    [[nodiscard]] bool Finish();
    // Finishes the temporary file when that is not done yet and renames it to
    // the target; false, with the temporary file removed, when anything failed.
    [[nodiscard]] bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

    // ---- Replacing files together ----
    // Commits like Commit, but keeps the file it replaces under a hidden name
    // beside the target until Settle or Revert, so that the replacement can
    // still be undone when a file replaced with it fails. A signal in the
    // meantime undoes it. False, with nothing changed, when it fails.
    [[nodiscard]] bool CommitRevertibly();
    // Undoes the revertible commit: the old file is back at the target, or
    // the target is removed when there was none. False when that failed.
    bool Revert();
    // Lets the revertible commit stand and removes the old file it kept.
    void Settle();

    // The path given to the last Begin.
    const String& Target() const { return target; }

private:
    // Creates the temporary file, or a second name for the target's old file.
    bool CreateTemporary();
    bool KeepOldFile();
    void ForgetKept();

    String target;          // the file to replace
    String temporary;       // where the text goes until Commit; empty when none
    String kept;            // the replaced file until Settle or Revert; empty when none
    bool keptNothing = false;   // the revertible commit replaced no file
    bool keptByLink = false;    // kept is a second name of the old file, not the moved file
    bool reverting = false;     // a revertible commit awaits Settle or Revert
    int temporaryTicket = -1;   // TemporaryFiles notes of temporary and kept
    int keptTicket = -1;
    bool finished = false;  // the temporary file is closed and complete
};

}  // namespace Tervalion
