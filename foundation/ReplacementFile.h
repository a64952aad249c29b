// A file that is replaced completely or not at all: the text is written to a
// new temporary file beside the target, and one rename puts it in place, so
// at every moment either the old or the new file is there.
#pragma once

#include "FileWriter.h"
#include "String.h"

namespace Tervalion {

class ReplacementFile : public FileWriter {
public:
    ReplacementFile();                   // 1024-byte buffer
    explicit ReplacementFile(int size);  // size-byte buffer
    // Removes a temporary file that was not committed.
    ~ReplacementFile() override;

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

    // The path given to the last Begin.
    const String& Target() const { return target; }

private:
    String target;          // the file to replace
    String temporary;       // where the text goes until Commit; empty when none
    bool finished = false;  // the temporary file is closed and complete
};

}  // namespace Tervalion
