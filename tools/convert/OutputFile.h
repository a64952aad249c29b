// An output file that appears complete or not at all: the text is written to
// a new temporary file beside the target, which one rename puts in place.
// A failure prints "ERROR: can not write file <path>" on standard error and
// leaves the target as it was.
#pragma once

#include "FileWriter.h"
#include "String.h"

namespace Corvane {

using Tervalion::String;

class OutputFile : public Tervalion::FileWriter {
public:
    OutputFile();
    // Removes a temporary file that was not committed.
    ~OutputFile() override;

    // Creates the temporary file for path (never reusing an existing name);
    // false, after the message, when it cannot be created.
    [[nodiscard]] bool Begin(const String& path);
    // Closes the temporary file, which then holds the whole text; false, after
    // the message and with the temporary file removed, when anything failed.
    [[nodiscard]] bool Finish();
    // Finishes the temporary file when that is not done yet and renames it to
    // the target; false, after the message and with the temporary file
    // removed, when anything failed.
    [[nodiscard]] bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

private:
    void ReportFailure() const;
    // Removes the temporary file and reports the failure.
    void Fail();

    String target;      // the file to write
    String temporary;   // where the text goes until Commit; empty when none
    bool finished = false;  // the temporary file is closed and complete
};

}  // namespace Corvane
