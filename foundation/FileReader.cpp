// Buffering, opening, positioning and the text reads of FileReader.
#include "FileReader.h"

#include <cerrno>

#include <climits>
#include <cstring>

#include "FileBlock.h"
#include "InputFile.h"

namespace Tervalion {

using FileBlock::IsBlank;
using FileBlock::NewBuffer;

// ---- Construction ----

FileReader::FileReader() : FileReader(FileBlock::defaultSize) {}

FileReader::FileReader(int size)
    : input(nullptr),
      buffer(NewBuffer(size)),
      current(buffer),
      end(buffer),
      bufferSize(size > 0 ? size : 0),
      block(0),
      count(0),
      lineNo(0),
      lastBlock(true),
      readError(false),
      readErrorNumber(0)
{
    // No file's block is buffered yet: until an Open loads block 0 the reader
    // stands at the end, so no read makes a block read that would pass an
    // empty line, field or string off as read.
}

FileReader::~FileReader()
{
    delete[] buffer;
}

void FileReader::SetBufferSize(int n)
{
    char* replacement = NewBuffer(n);
    delete[] buffer;
    buffer = replacement;
    bufferSize = n > 0 ? n : 0;
    current = end = buffer;
    // Nothing is buffered any more; the reader stands at the end until the next Open.
    lastBlock = true;
}

// ---- Files ----

bool FileReader::Open(const String& path)
{
    return Open(path.data);
}

bool FileReader::Open(const char* path)
{
    return OpenAt(path, 0);
}

bool FileReader::OpenAt(const char* path, long long position)
{
    if (position < 0 || input != nullptr)
        return false;
    lineNo = 0;
    // A file still open stays as it was, its read error included.
    if (stream.is_open())
        return false;
    // A flag left by an earlier failure must not make this attempt fail.
    stream.clear();
    errno = 0;
    stream.open(path, std::ios::in | std::ios::binary);
    if (stream.fail() || stream.bad()) {
        // Why the system refused it, for Error(): that it is not there
        // (ENOENT) is told apart from every other reason.
        const int reason = errno;
        stream.clear();
        readError = false;
        readErrorNumber = reason;
        return false;
    }
    readError = false;
    readErrorNumber = 0;
    // Readers that return to a place far into a file read only its block.
    const long long first = bufferSize > 0 ? position / bufferSize : 0;
    if (first != 0) {
        stream.seekg(static_cast<std::streamoff>(first * bufferSize), std::ios::beg);
        if (stream.fail() || stream.bad()) {
            Close();
            return false;
        }
    }
    LoadBlock(first);
    current = buffer + (bufferSize > 0 ? position % bufferSize : 0);
    return true;
}

bool FileReader::Open(const InputFile& file)
{
    return OpenAt(file, 0);
}

bool FileReader::OpenAt(const InputFile& file, long long position)
{
    if (position < 0 || input != nullptr || stream.is_open())
        return false;
    if (!file.IsOpen()) {
        errno = file.OpenError() != 0 ? file.OpenError() : EBADF;
        return false;
    }
    lineNo = 0;
    readError = false;
    readErrorNumber = 0;
    input = &file;
    const long long first = bufferSize > 0 ? position / bufferSize : 0;
    LoadBlock(first);
    current = buffer + (bufferSize > 0 ? position % bufferSize : 0);
    return true;
}

void FileReader::Close()
{
    input = nullptr;
    if (stream.is_open())
        stream.close();
    stream.clear();
}

bool FileReader::Exists(const String& path)
{
    return Exists(path.data);
}

bool FileReader::Exists(const char* path)
{
    return FileBlock::Exists(path);
}

bool FileReader::Failed() const
{
    return readError;
}

int FileReader::Error() const
{
    return readErrorNumber;
}

// ---- Blocks and position ----

// No byte is left: the buffer is used up and it holds the file's last block.
bool FileReader::NoByteLeft() const
{
    return current >= end && lastBlock;
}

bool FileReader::AtEnd() const
{
    return NoByteLeft();
}

// Reads block index into the buffer: from the input file at the block's
// place, or from the stream's current position.
void FileReader::LoadBlock(long long index)
{
    count = 0;
    if (bufferSize > 0 && input != nullptr) {
        const long long got = input->ReadAt(buffer, static_cast<std::size_t>(bufferSize), index * bufferSize);
        if (got < 0 && !readError) {
            readError = true;
            readErrorNumber = errno;
        }
        count = got > 0 ? static_cast<int>(got) : 0;
    } else if (bufferSize > 0) {
        stream.read(buffer, bufferSize);
        count = static_cast<int>(stream.gcount());
        if (stream.bad() && !readError) {
            readError = true;
            readErrorNumber = errno;
        }
    }
    lastBlock = count < bufferSize || bufferSize == 0;
    block = index;
    current = buffer;
    end = buffer + count;
    // A short read sets the end-of-file and fail flags; later seeks need them clear.
    stream.clear();
}

// Makes sure an unread byte is buffered, loading the next block when the
// buffer is used up and the file goes on; false at the end of the file.
bool FileReader::Refill()
{
    if (current < end)
        return true;
    if (lastBlock)
        return false;
    LoadBlock(block + 1);
    return current < end;
}

// Puts the reader on byte pos, loading its block unless it is the buffered one.
bool FileReader::MoveTo(long long pos)
{
    if (pos < 0 || bufferSize <= 0)
        return false;
    long long b = pos / bufferSize;
    if (b != block) {
        if (input == nullptr) {
            stream.seekg(static_cast<std::streamoff>(b * bufferSize), std::ios::beg);
            if (stream.fail() || stream.bad())
                return false;
        }
        LoadBlock(b);
    }
    current = buffer + pos % bufferSize;
    return true;
}

bool FileReader::Seek(long long pos)
{
    return MoveTo(pos);
}

long long FileReader::Tell() const
{
    return block * bufferSize + (current - buffer);
}

int FileReader::GetLineNumber() const
{
    return lineNo;
}

// Appends n bytes (NULs included) to text, growing it by doubling: a text
// whose capacity is at most its new length gets twice the new length.
void FileReader::AppendBytes(String& text, const char* p, long long n)
{
    if (n <= 0)
        return;
    long long need = text.length + n;
    if (text.capacity <= need) {
        if (2 * need - 1 > INT_MAX)
            String::ThrowAllocationError();
        text.Reserve(static_cast<int>(2 * need - 1));
    }
    std::memcpy(text.data + text.length, p, static_cast<size_t>(n));
    text.length = static_cast<int>(need);
    text.data[text.length] = '\0';
}

// ---- Text reads ----

void FileReader::SkipBlanks()
{
    while (Refill() && IsBlank(*current)) {
        if (*current == '\n')
            ++lineNo;
        ++current;
    }
}

bool FileReader::ReadNonBlankChar(char& ch)
{
    SkipBlanks();
    if (!Refill())
        return false;
    ch = *current++;
    return true;
}

bool FileReader::ReadWord(String& word)
{
    word.Clear();
    SkipBlanks();
    if (!Refill())
        return false;
    do {
        char* p = current;
        while (p < end && !IsBlank(*p))
            ++p;
        AppendBytes(word, current, p - current);
        current = p;
        if (p < end)
            break;
    } while (Refill());
    return true;
}

void FileReader::SkipWords(unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i) {
        SkipBlanks();
        while (Refill() && !IsBlank(*current))
            ++current;
        if (!Refill())
            return;
        if (*current == '\n')
            ++lineNo;
        ++current;
    }
}

bool FileReader::ReadField(String& field, char delimiter)
{
    if (NoByteLeft())
        return false;
    field.Clear();
    while (Refill()) {
        char* p = current;
        while (p < end && *p != delimiter && *p != '\n')
            ++p;
        AppendBytes(field, current, p - current);
        if (p < end) {
            if (*p == '\n')
                ++lineNo;
            current = p + 1;
            return true;
        }
        current = end;
    }
    return true;
}

void FileReader::SkipPast(char ch, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i) {
        for (;;) {
            if (!Refill())
                return;
            char c = *current++;
            if (c == '\n')
                ++lineNo;
            if (c == ch)
                break;
        }
    }
}

bool FileReader::ReadLine(String& line)
{
    if (NoByteLeft())
        return false;
    line.Clear();
    while (Refill()) {
        char* found = static_cast<char*>(std::memchr(current, '\n', static_cast<size_t>(end - current)));
        char* p = found ? found : end;
        AppendBytes(line, current, p - current);
        if (p < end) {
            current = p + 1;
            ++lineNo;
            return true;
        }
        current = end;
    }
    return true;
}

bool FileReader::ReadNonBlankLine(String& line)
{
    line.Clear();
    while (ReadLine(line)) {
        for (int i = 0; i < line.length; ++i)
            if (!IsBlank(line.data[i]))
                return true;
    }
    return false;
}

FileReader& FileReader::operator>>(String& line)
{
    line.Clear();
    if (!ReadLine(line))
        line.Clear();
    return *this;
}

void FileReader::SkipLines(unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i) {
        for (;;) {
            if (!Refill())
                return;
            char* found = static_cast<char*>(std::memchr(current, '\n', static_cast<size_t>(end - current)));
            if (found) {
                current = found + 1;
                ++lineNo;
                break;
            }
            current = end;
        }
    }
}

}  // namespace Tervalion
