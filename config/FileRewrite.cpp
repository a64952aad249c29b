/*
 * Carries the shared steps of a file rewrite: the old file and its replacement are opened
 * together, and a failed read or write throws 1 out of the caller's copy.
 */
#include "FileRewrite.h"

#include <iostream>

namespace Tervalion {

bool BeginRewrite(FileReader& reader, ReplacementFile& writer, const String& path, const char* kind)
{
    // A folder opens, but its first read fails.
    if (!reader.Open(path) || reader.Failed()) {
        // Open may have succeeded, so the reader is closed here; the writer has not begun, and the
        // message is left to the caller.
        reader.Close();
        return false;
    }
    if (!writer.Begin(path)) {
        reader.Close();
        std::cerr << "ERROR: can not create a temporary file beside the " << kind << " file " << path
                  << '\n';
        throw 1;
    }
    return true;
}

void CheckRead(const FileReader& reader, const String& path, const char* kind)
{
    if (!reader.Failed())
        return;
    std::cerr << "ERROR: can not read the " << kind << " file " << path << "; it stays as it was\n";
    throw 1;
}

void FinishRewrite(ReplacementFile& writer, const String& path, const char* kind)
{
    if (!writer.Finish())
        FailUnwritten(path, kind);
}

void FailUnwritten(const String& path, const char* kind)
{
    std::cerr << "ERROR: can not write the new text of the " << kind << " file " << path
              << "; it stays as it was\n";
    throw 1;
}

void ReportUnclosed(const String& path, const char* kind, const char* what, int line)
{
    // Unlike the failures above this returns, so the caller must itself stop the rewrite.
    std::cerr << "ERROR: the " << kind << " file " << path << " ends inside the " << what
              << " that begins on line " << line << "; it stays as it was\n";
}

}  // namespace Tervalion
