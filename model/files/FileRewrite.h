// The steps that the ACE tag write-back, tag clearing and the PHD tag
// rewriting share when they rewrite a file through a reader and a
// replacement writer, with their messages. Each failure is printed to
// standard error, names the user's file by its kind ("ACE", "PHD") and path
// with the system's reason, and leaves the file as it was.
#pragma once

#include <string>

#include "FileReader.h"
#include "ReplacementFile.h"
#include "String.h"

namespace Tervalion {

class InputFile;

// Ends a rewrite however its function is left: the reader is closed and a
// temporary file that was not committed is removed.
class RewriteScope {
public:
    RewriteScope(FileReader& reader, ReplacementFile& writer) : reader(reader), writer(writer) {}
    ~RewriteScope()
    {
        reader.Close();
        writer.Discard();
    }
    RewriteScope(const RewriteScope&) = delete;
    RewriteScope& operator=(const RewriteScope&) = delete;

private:
    FileReader& reader;
    ReplacementFile& writer;
};

// The system's words for an error number ("Read-only file system").
std::string SystemReason(int number);
// The line that follows a message that does not say it: "ERROR: the KIND
// file PATH stays as it was: REASON".
void SayStaysAsItWas(const String& path, const char* kind, int number);

// Opens path in reader (or, when input is given, the file input holds open
// under that path) and begins its replacement in writer. False, with nothing
// printed and errno telling why, when path cannot be opened for reading (a
// folder counts as not openable); when the temporary file cannot be created
// it says so and throws the integer 1.
[[nodiscard]] bool BeginRewrite(FileReader& reader, ReplacementFile& writer, const String& path,
                                const char* kind, const InputFile* input = nullptr);
// Says so and throws the integer 1 when the reader met a read error.
void CheckRead(const FileReader& reader, const String& path, const char* kind);
// Finishes writer's temporary file; when a write or the close failed it
// says so and throws the integer 1.
void FinishRewrite(ReplacementFile& writer, const String& path, const char* kind);
// Says that the new text for path could not be written (for the reason
// number) and throws the integer 1.
[[noreturn]] void FailUnwritten(const String& path, const char* kind, int number);
// After CommitWithBackup: nothing when the file was replaced; otherwise the
// message of the step that failed, in the rewriting's own words (cannot is
// "cannot" or "can not"): "ERROR: CANNOT rename PATH to PATH.bak", "ERROR:
// CANNOT rename file TEMPORARY to PATH", or that the new text could not be
// written; then the file and the system's reason, and the integer 1 is thrown.
void CheckBackupCommit(ReplacementFile::BackupOutcome outcome, const ReplacementFile& writer,
                       const String& temporary, const char* kind, const char* cannot);
// Says that path ends inside one of the program's blocks or tags (what),
// opened on line, so that it is not rewritten.
void ReportUnclosed(const String& path, const char* kind, const char* what, int line);

}  // namespace Tervalion
