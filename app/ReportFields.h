// The texts that the plain and the XML report, and the navigation files,
// write alike: floating values, comment fields, write failures and the
// settings of the command-line block.
#pragma once

#include <string>
#include <vector>

#include "String.h"

namespace Tervalion {

class AnalysisRun;
class Options;

// ---- Texts ----
// A floating value in the stream's default notation (six significant digits).
std::string FloatText(double value);
// The comment field of a tag: three blanks and the comment's first line (up
// to its first line feed); nothing at all for an empty comment.
std::string CommentField(const String& comment);
// Prints "ERROR: could not write " what path, the system's reason for the
// error number (when not 0) and a line end to standard error and throws the
// integer 1.
[[noreturn]] void ThrowWriteFailure(const char* what, const char* path, int number = 0);

// ---- The settings of the command-line block ----
// One setting as both layouts write it, in the order of the block.
struct ReportSetting {
    const char* flag;       // the plain report's flag ("-dir", ...)
    const char* element;    // the XML element; nullptr when only the plain report has it
    int indent;             // the XML element's indentation
    std::string value;      // the plain report's value
    std::string xmlValue;   // the XML element's content, not yet escaped
    bool bare;              // the plain line is the flag alone, without a field
};
// The settings that the run writes, each only when its condition holds.
std::vector<ReportSetting> ReportSettings(const Options& options, const AnalysisRun& run);

}  // namespace Tervalion
