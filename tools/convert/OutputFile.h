// An output file of the converter: replaced completely or not at all, with
// "ERROR: can not write file <path>: <reason>" on standard error when that
// fails.
#pragma once

#include "ReplacementFile.h"
#include "String.h"

namespace Corvane {

using Tervalion::String;

class OutputFile : public Tervalion::ReplacementFile {
public:
    using ReplacementFile::ReplacementFile;

    // As the replacement file's operations; false after the message.
    [[nodiscard]] bool Begin(const String& path) { return Reported(ReplacementFile::Begin(path)); }
    [[nodiscard]] bool Finish() { return Reported(ReplacementFile::Finish()); }
    [[nodiscard]] bool Commit() { return Reported(ReplacementFile::Commit()); }
    [[nodiscard]] bool CommitRevertibly() { return Reported(ReplacementFile::CommitRevertibly()); }
    [[nodiscard]] bool SetAside() { return Reported(ReplacementFile::SetAside()); }

private:
    bool Reported(bool done) const;
};

}  // namespace Corvane
