// The steps that the ACE tag write-back and tag clearing share when they
// rewrite a file through the run's reader and replacement writer, with their
// messages. Each failure is printed to standard error, names the file by its
// kind ("ACE", "PHD") and path, and leaves the file as it was.
#pragma once

#include "FileReader.h"
#include "ReplacementFile.h"
#include "String.h"

namespace Tervalion {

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

// Opens path in reader and begins its replacement in writer. False, with
// nothing printed, when path cannot be opened for reading (a folder counts
// as not openable); when the temporary file cannot be created it says so
// and throws the integer 1.
[[nodiscard]] bool BeginRewrite(FileReader& reader, ReplacementFile& writer, const String& path,
                                const char* kind);
// Says so and throws the integer 1 when the reader met a read error.
void CheckRead(const FileReader& reader, const String& path, const char* kind);
// Finishes writer's temporary file; when a write or the close failed it
// says so and throws the integer 1.
void FinishRewrite(ReplacementFile& writer, const String& path, const char* kind);
// Says that the new text for path could not be written and throws the integer 1.
[[noreturn]] void FailUnwritten(const String& path, const char* kind);
// Says that path ends inside one of the program's blocks or tags (what),
// opened on line, so that it is not rewritten.
void ReportUnclosed(const String& path, const char* kind, const char* what, int line);

}  // namespace Tervalion
