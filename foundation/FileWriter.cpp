// The buffer, the files and the text writes of FileWriter.
#include "FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "FileBlock.h"
#include "FileCalls.h"

namespace Tervalion {

using FileBlock::IsBlank;
using FileBlock::NewBuffer;

// ---- Construction ----

FileWriter::FileWriter() : FileWriter(FileBlock::defaultSize) {}

// Members are initialised in the order of their declaration, so buffer is ready before current and
// end are derived from it. Without a buffer both are null, a state that Put tests for.
FileWriter::FileWriter(int size)
    : stream(-1),
      failed(false),
      error(0),
      buffer(NewBuffer(size)),
      current(buffer),
      end(buffer ? buffer + size : nullptr),
      bufferSize(size > 0 ? size : 0)
{
}

// An error from close is lost here; call Close first when the outcome matters.
FileWriter::~FileWriter()
{
    delete[] buffer;
    if (stream >= 0)
        ::close(stream);
}

void FileWriter::SetBufferSize(int n)
{
    // The new buffer is obtained before the old one is freed, so the writer still has a valid
    // buffer should NewBuffer throw.
    char* replacement = NewBuffer(n);
    delete[] buffer;
    buffer = replacement;
    bufferSize = n > 0 ? n : 0;
    current = buffer;
    end = buffer ? buffer + bufferSize : nullptr;
}

// ---- Files ----

// Drops what is pending and opens path with the given flags. A file still
// open in this writer makes the attempt fail and stays open. A temporary
// copy (O_EXCL) is made through the file calls that every other step of a
// replacement goes through.
bool FileWriter::OpenWith(const char* path, int flags, unsigned int mode)
{
    current = buffer;
    if (stream >= 0) {
        Fail(EBUSY);
        return false;
    }
    const int openFlags = flags | O_WRONLY | O_CLOEXEC;
    int fd;
    do
        fd = (flags & O_EXCL) != 0 ? FileCalls::Current().openFile(path, openFlags, static_cast<mode_t>(mode))
                                   : ::open(path, openFlags, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    stream = fd;
    failed = fd < 0;
    error = failed ? errno : 0;
    return !failed;
}

bool FileWriter::Open(const String& path)
{
    return Open(path.data);
}

bool FileWriter::Open(const char* path)
{
    // The mode is an upper limit; the process's umask removes bits from it.
    return OpenWith(path, O_CREAT | O_TRUNC, 0666);
}

bool FileWriter::OpenAppend(const String& path)
{
    return OpenAppend(path.data);
}

bool FileWriter::OpenAppend(const char* path)
{
    // With O_APPEND the system places each write at the file's current end, even if another
    // process has made it longer meanwhile.
    return OpenWith(path, O_CREAT | O_APPEND, 0666);
}

bool FileWriter::OpenExclusive(const String& path)
{
    return OpenExclusive(path.data);
}

bool FileWriter::OpenExclusive(const char* path)
{
    // O_CREAT with O_EXCL makes the check for the name and the creation a single step, so no other
    // process can create the file in between.
    return OpenWith(path, O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

bool FileWriter::Close()
{
    // The rest must go out while the descriptor is open. Without a buffer both pointers are null
    // and the length is 0.
    HandOver(buffer, current - buffer);
    current = buffer;
    if (stream < 0) {
        Fail(EBADF);
        return false;
    }
    // The descriptor is released even when close reports an error, so it is never retried.
    if (::close(stream) != 0)
        Fail(errno);
    stream = -1;
    // The state is kept after closing, so Failed and Error can still be asked about this file.
    return !failed;
}

bool FileWriter::Exists(const String& path) const
{
    return Exists(path.data);
}

bool FileWriter::Exists(const char* path) const
{
    return FileBlock::Exists(path);
}

bool FileWriter::Failed() const
{
    return failed;
}

int FileWriter::Error() const
{
    return error;
}

void FileWriter::Fail(int number)
{
    // The first failure is the reason; what follows from it adds nothing.
    if (!failed)
        error = number;
    failed = true;
}

// ---- The buffer ----

// Writes n bytes to the file. Without a file, or once a failure has been met,
// the bytes are lost and the writer is (or stays) failed.
void FileWriter::HandOver(const char* p, long long n)
{
    // Comes before the check for a file, so handing over nothing does not put the writer into the
    // failed state.
    if (n <= 0)
        return;
    if (stream < 0)
        Fail(EBADF);
    if (failed)
        return;
    // write may accept fewer bytes than asked. If it takes 1000 of 1024, the next round offers the
    // remaining 24.
    while (n > 0) {
        ssize_t written = ::write(stream, p, static_cast<size_t>(n));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return;
        }
        p += written;
        n -= written;
    }
}

// Copies n bytes into the buffer, handing the whole buffer over each time it fills.
void FileWriter::Put(const char* p, long long n)
{
    if (!buffer) {
        HandOver(p, n);
        return;
    }
    // With a 1024-byte buffer holding 1000 bytes, a Put of 100 copies 24, hands the full block
    // over and places the other 76 at the front.
    while (n > 0) {
        long long room = end - current;
        long long piece = n < room ? n : room;
        std::memcpy(current, p, static_cast<size_t>(piece));
        current += piece;
        p += piece;
        n -= piece;
        // Emptying at once when full ensures at least one free byte at the start of every round;
        // with no room the loop would copy nothing and never finish.
        if (current == end) {
            HandOver(buffer, bufferSize);
            current = buffer;
        }
    }
}

void FileWriter::PutRepeated(char ch, long long n)
{
    // Long runs are put in pieces of up to 256 bytes: 600 characters go as 256, 256 and 88. A
    // count below 1 writes nothing.
    char run[256];
    std::memset(run, ch, sizeof run);
    while (n > 0) {
        long long piece = n < static_cast<long long>(sizeof run) ? n : static_cast<long long>(sizeof run);
        Put(run, piece);
        n -= piece;
    }
}

void FileWriter::PutValue(const String& s)
{
    // Goes by the stored length, so NUL bytes inside the String are written too; the const char*
    // version stops at the first one.
    Put(s.data, s.length);
}

void FileWriter::PutValue(const char* s)
{
    Put(s, static_cast<long long>(std::strlen(s)));
}

void FileWriter::PutValue(char ch)
{
    Put(&ch, 1);
}

void FileWriter::PutValue(int n)
{
    // The array belongs to the caller; unique_ptr frees it with delete[] after Put has copied the
    // text, also when something throws.
    std::unique_ptr<char[]> text(String::IntToText(n));
    PutValue(text.get());
}

void FileWriter::PutValue(double x)
{
    std::unique_ptr<char[]> text(String::DoubleToText(x));
    PutValue(text.get());
}

void FileWriter::WriteRepeated(char ch, int count)
{
    PutRepeated(ch, count);
}

void FileWriter::TrimTrailingBlankLines()
{
    if (current == buffer)
        return;
    // Stops at the first pending byte without testing it further, which is why that byte always
    // stays.
    char* last = current - 1;
    while (last > buffer && IsBlank(*last))
        --last;
    // Keeps the newline that ends the last line with text: pending "ab\n\n\n" becomes "ab\n". When
    // no newline follows the last non-blank byte, nothing is cut.
    for (char* p = last + 1; p < current; ++p) {
        if (*p == '\n') {
            current = p + 1;
            return;
        }
    }
}

// ---- Text writes ----

void FileWriter::Write(const String& s) { PutValue(s); }
void FileWriter::Write(const char* s) { PutValue(s); }
void FileWriter::Write(char ch) { PutValue(ch); }
void FileWriter::Write(int n) { PutValue(n); }
void FileWriter::Write(double x) { PutValue(x); }

void FileWriter::NewLine() { PutValue('\n'); }

// Value and terminator are two separate puts, so a block edge may fall between them, and a writer
// without a buffer makes a write call for each.
void FileWriter::WriteLine(const String& s) { PutValue(s); PutValue('\n'); }
void FileWriter::WriteLine(const char* s) { PutValue(s); PutValue('\n'); }
void FileWriter::WriteLine(char ch) { PutValue(ch); PutValue('\n'); }
void FileWriter::WriteLine(int n) { PutValue(n); PutValue('\n'); }
void FileWriter::WriteLine(double x) { PutValue(x); PutValue('\n'); }

void FileWriter::WriteWord(const String& s) { PutValue(s); PutValue(' '); }
void FileWriter::WriteWord(const char* s) { PutValue(s); PutValue(' '); }
void FileWriter::WriteWord(char ch) { PutValue(ch); PutValue(' '); }
void FileWriter::WriteWord(int n) { PutValue(n); PutValue(' '); }
void FileWriter::WriteWord(double x) { PutValue(x); PutValue(' '); }

// The separator follows every value, so a row written only with these calls ends in one.
void FileWriter::WriteSeparated(const String& s, char separator) { PutValue(s); PutValue(separator); }
void FileWriter::WriteSeparated(const char* s, char separator) { PutValue(s); PutValue(separator); }
void FileWriter::WriteSeparated(char ch, char separator) { PutValue(ch); PutValue(separator); }
void FileWriter::WriteSeparated(int n, char separator) { PutValue(n); PutValue(separator); }
void FileWriter::WriteSeparated(double x, char separator) { PutValue(x); PutValue(separator); }

}  // namespace Tervalion
