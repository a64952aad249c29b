/*
 * Shared steps for replacing a file's text by way of a temporary file, with errors reported on
 * std::cerr. BeginRewrite opens the input and the writer, CheckRead tests the reader for a failed
 * read, and FinishRewrite or CheckBackupCommit judges the outcome of the commit. Failures past the
 * opening of the input end in throw 1 after their message, while an input that can't be opened is
 * left to the caller.
 */
#include "FileRewrite.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace Tervalion {

// Zero means no error number was recorded; 2 (ENOENT on Linux) gives "No such file or directory".
std::string SystemReason(int number)
{
    return number != 0 ? std::strerror(number) : "reason unknown";
}

void SayStaysAsItWas(const String& path, const char* kind, int number)
{
    std::cerr << "ERROR: the " << kind << " file " << path << " stays as it was: " << SystemReason(number)
              << '\n';
}

// False means the input couldn't be opened or read: nothing is printed, errno holds the reason and
// the writer has not been begun.
bool BeginRewrite(FileReader& reader, ReplacementFile& writer, const String& path, const char* kind,
                  const InputFile* input)
{
    // A folder opens, but its first read fails.
    const bool opened = input != nullptr ? reader.Open(*input) : reader.Open(path);
    if (!opened || reader.Failed()) {
        // Taken before Close, which may overwrite errno.
        const int reason = reader.Failed() ? reader.Error() : errno;
        reader.Close();
        errno = reason;
        return false;
    }
    if (!writer.Begin(path)) {
        reader.Close();
        std::cerr << "ERROR: can not create a temporary file beside the " << kind << " file " << path << ": "
                  << SystemReason(writer.Error()) << '\n';
        throw 1;
    }
    return true;
}

void CheckRead(const FileReader& reader, const String& path, const char* kind)
{
    if (!reader.Failed())
        return;
    std::cerr << "ERROR: can not read the " << kind << " file " << path << ": " << SystemReason(reader.Error())
              << "; it stays as it was\n";
    throw 1;
}

void FinishRewrite(ReplacementFile& writer, const String& path, const char* kind)
{
    if (!writer.Finish())
        FailUnwritten(path, kind, writer.Error());
}

void FailUnwritten(const String& path, const char* kind, int number)
{
    std::cerr << "ERROR: can not write the new text of the " << kind << " file " << path << ": "
              << SystemReason(number) << "; it stays as it was\n";
    throw 1;
}

void CheckBackupCommit(ReplacementFile::BackupOutcome outcome, const ReplacementFile& writer,
                       const String& temporary, const char* kind, const char* cannot)
{
    const String& path = writer.Target();
    switch (outcome) {
    case ReplacementFile::BackupOutcome::kReplaced:
        return;
    case ReplacementFile::BackupOutcome::kNotWritten:
        // Needs no break, since FailUnwritten always throws.
        FailUnwritten(path, kind, writer.Error());
    case ReplacementFile::BackupOutcome::kNoBackup:
        std::cerr << "ERROR: " << cannot << " rename " << path << " to " << writer.BackupPath() << '\n';
        break;
    case ReplacementFile::BackupOutcome::kNotRenamed:
        std::cerr << "ERROR: " << cannot << " rename file " << temporary << " to " << path << '\n';
        break;
    }
    // Second line of the message for both rename failures, adding the system's reason.
    SayStaysAsItWas(path, kind, writer.Error());
    throw 1;
}

// Only prints; unlike CheckRead it doesn't throw, so control returns to the caller.
void ReportUnclosed(const String& path, const char* kind, const char* what, int line)
{
    std::cerr << "ERROR: the " << kind << " file " << path << " ends inside the " << what
              << " that begins on line " << line << "; it stays as it was\n";
}

}  // namespace Tervalion
