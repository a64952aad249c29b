/*
 * Loads the rest of a file into one buffer and cuts it into lines there, writing a NUL over each
 * newline as its line is handed out. Read has to come first: it sets the pointers that the other
 * methods move or scan from. A later Read reuses the buffer, so pointers to earlier lines do not
 * outlast it.
 */
#include "FileLines.h"

#include <climits>
#include <cstring>

#include "WordText.h"

namespace Tervalion {

namespace {

// Bytes taken from the reader at a time.
const int chunk = 1 << 16;

}  // namespace

FileLines::FileLines(String& buffer)
    : buffer(buffer), next(buffer.data), end(buffer.data), lineEnd(buffer.data), lineNumber(0)
{
}

void FileLines::Read(FileReader& reader)
{
    buffer.Clear();
    for (;;) {
        if (buffer.length > INT_MAX - chunk - 1)
            String::ThrowAllocationError();
        // Room for a full chunk and one byte more is kept, so the closing NUL fits after the last
        // read. With length 0 and capacity 65536 the buffer grows to 131072.
        if (buffer.capacity - buffer.length <= chunk) {
            // Doubling, so a large file costs no more than twice its size in copies.
            const long long wanted = 2LL * buffer.capacity > buffer.length + chunk + 1
                                         ? 2LL * buffer.capacity
                                         : static_cast<long long>(buffer.length) + chunk + 1;
            buffer.Reserve(static_cast<int>(wanted < INT_MAX ? wanted : INT_MAX - 1));
        }
        const int got = reader.ReadBytes(buffer.data + buffer.length, chunk);
        buffer.length += got;
        if (got < chunk)
            break;
    }
    buffer.data[buffer.length] = '\0';
    // Set only after the loop, since Reserve may move the bytes.
    next = lineEnd = buffer.data;
    end = buffer.data + buffer.length;
    lineNumber = 0;
}

char* FileLines::NextLine()
{
    if (next >= end)
        return nullptr;
    char* line = next;
    char* newline = static_cast<char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
    if (newline != nullptr) {
        *newline = '\0';
        next = newline + 1;
        ++lineNumber;
        lineEnd = newline;
    } else {
        // No newline to overwrite here: the NUL that Read put at end closes this line, and
        // lineNumber stays.
        next = lineEnd = end;
    }
    return line;
}

char* FileLines::NextNonBlankLine()
{
    while (char* line = NextLine()) {
        for (const char* p = line; p < lineEnd; ++p) {
            if (!WordText::IsBlank(*p))
                return line;
        }
    }
    return nullptr;
}

bool FileLines::AheadBegins(const char* keyword) const
{
    const std::size_t size = std::strlen(keyword);
    // The lines not handed out still end in their newlines.
    for (const char* line = next; line < end;) {
        // The size test comes first, so memcmp stays within the file's bytes.
        if (static_cast<std::size_t>(end - line) >= size && std::memcmp(line, keyword, size) == 0)
            return true;
        const void* newline = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        if (newline == nullptr)
            break;
        line = static_cast<const char*>(newline) + 1;
    }
    return false;
}

}  // namespace Tervalion
