// An output stream whose text replaces a file completely or not at all, for
// writers that write to a std::ostream: the bytes go through a
// ReplacementFile into a temporary file beside the target, and only Commit
// renames it into place. A failed write, a failed Commit, a Discard or the
// destruction of an uncommitted stream leaves the target as it was and no
// temporary file behind; so does SIGINT or SIGTERM once
// TemporaryFiles::TidyOnSignals is in force.
//
// A target that exists and is neither a regular file nor a folder (a device
// such as /dev/null, a FIFO) holds no text to lose and must not be renamed
// over: it is opened and written in place, and Commit closes it.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

#include "ReplacementFile.h"
#include "String.h"

namespace Tervalion {

class ReplacementStream : public std::ostream {
public:
    // No file: writes fail until a Begin succeeds.
    ReplacementStream();
    // Removes a temporary file that was not committed; the target stays as it was.
    ~ReplacementStream() override;

    // ---- Opening and closing ----
    // Drops what an earlier Begin left uncommitted, creates the temporary
    // file for path and clears the stream's state. False, with failbit set,
    // when the temporary file cannot be created beside path or a folder
    // stands at path.
    [[nodiscard]] bool Begin(const String& path);
    // Hands over the pending bytes, closes the temporary file and renames it
    // to the target. False, with badbit set and the temporary file removed,
    // when the stream has failed at any moment since Begin, or the close or
    // the rename fails, or no Begin succeeded.
    [[nodiscard]] bool Commit();
    // Drops the pending bytes and removes the temporary file; the target
    // stays as it was.
    void Discard();
    // True from a successful Begin until Commit or Discard.
    bool IsOpen() const;
    // The system's error number of the failure that made Begin or Commit
    // fail (ENOSPC, EFBIG, ...); 0 when none is known.
    int Error() const;

private:
    // The stream's buffer: a block of bytes handed to the replacement file
    // whenever it fills and on every flush.
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(FileWriter& file);
        // Starts with an empty block, taking bytes from now on.
        void Start();
        // Hands the pending bytes over and takes no more; false when a
        // hand-over failed, now or earlier.
        bool Stop();
        // Drops the pending bytes and takes no more.
        void Drop();

    protected:
        int_type overflow(int_type ch) override;
        int sync() override;

    private:
        bool HandOver();

        FileWriter& file;               // the replacement file's writer
        std::unique_ptr<char[]> block;  // the pending bytes
        bool taking = false;            // between Start and Stop or Drop
    };

    ReplacementFile file;       // the temporary file and its rename; unbuffered
    Buffer buffer;              // buffers for file
    bool inPlace = false;       // the target is written directly (a device, a FIFO)
    bool open = false;          // between a successful Begin and Commit or Discard
    int refused = 0;            // EISDIR when Begin found a folder at its path
};

}  // namespace Tervalion
