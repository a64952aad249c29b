// The binary reads of FileReader: bytes, big-endian integers, native
// floating-point values and strings, sequential and at given positions.
#include <climits>
#include <cstring>
#include <type_traits>

#include "FileReader.h"

namespace Tervalion {

// Takes the next size bytes, across a block edge when need be. A value cut
// short by the end of the file consumes nothing: the reader goes back to
// where it stood.
bool FileReader::TakeValue(unsigned char* bytes, int size)
{
    // A current at or past end counts as no bytes, so the difference is never negative.
    long long have = current < end ? end - current : 0;
    // The usual case: the whole value lies in the current block and no block has to be loaded.
    if (have >= size) {
        std::memcpy(bytes, current, static_cast<size_t>(size));
        current += size;
        return true;
    }
    // Nothing has been taken yet and no block follows, so the short value can be refused without
    // moving the reader.
    if (lastBlock)
        return false;
    // The position and the head of the value are both secured before LoadBlock, since the next
    // block takes the place of this one in the buffer. With size 4 and one byte left, that byte
    // goes to bytes[0], and the first three bytes of the next block go to bytes[1] to bytes[3];
    // current then stands at buffer + 3.
    long long start = Tell();
    std::memcpy(bytes, current, static_cast<size_t>(have));
    LoadBlock(block + 1);
    long long rest = size - have;
    // The next block holds too little to finish the value. The old block is no longer in the
    // buffer, so going back takes a real move to start; if that fails too, the reader is put at
    // the end of what it has loaded.
    if (end - buffer < rest) {
        if (!MoveTo(start))
            current = end;
        return false;
    }
    std::memcpy(bytes + have, buffer, static_cast<size_t>(rest));
    current = buffer + rest;
    return true;
}

// Reads 2- or 4-byte integers; the 32-bit accumulator sets the upper limit for T. On failure value
// keeps what it held.
template <typename T>
bool FileReader::ReadBigEndian(T& value)
{
    unsigned char bytes[sizeof(T)];
    if (!TakeValue(bytes, static_cast<int>(sizeof(T))))
        return false;
    // Each step moves the earlier bytes up by eight bits and adds the next one below them. The
    // bytes 01 02 give 0x0102, which is 258; FF FE give 0xFFFE, which becomes -2 in a signed
    // 16-bit value and 65534 in an unsigned one.
    std::uint32_t bits = 0;
    for (unsigned char b : bytes)
        bits = (bits << 8) | b;
    value = static_cast<T>(bits);
    return true;
}

// Copies the bytes unchanged, so the result is right only when the file was written with the same
// byte order and floating-point format. memcpy also avoids any demand on the alignment of the
// source.
template <typename T>
bool FileReader::ReadNative(T& value)
{
    unsigned char bytes[sizeof(T)];
    if (!TakeValue(bytes, static_cast<int>(sizeof(T))))
        return false;
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

// Returns how many whole values were read. A value cut short by the end of the file is not counted
// and, through TakeValue, its bytes stay unread; the elements from the returned index on are left
// as they were.
template <typename T>
int FileReader::ReadArray(T* values, int n)
{
    int i = 0;
    for (; i < n; ++i) {
        bool read;
        // Mirrors the writer: floating-point values are stored in native order, integers
        // big-endian.
        if constexpr (std::is_floating_point_v<T>)
            read = ReadNative(values[i]);
        else
            read = ReadBigEndian(values[i]);
        if (!read)
            break;
    }
    return i;
}

template <typename T>
int FileReader::ReadFromBuffer(T* values, int n)
{
    if (n <= 0)
        return 0;
    int i = 0;
    // Takes only whole four-byte values that are already buffered, so the loop never loads a
    // block. With 10 bytes buffered it reads at most two values and leaves two bytes.
    while (i < n && current < end && end - current >= 4) {
        bool read = ReadBigEndian(values[i]);
        (void)read;     // four bytes are buffered, so the read cannot fail
        ++i;
    }
    if (i == n)
        return n;
    return lastBlock ? i : 0;
}

// Copies up to n bytes across blocks; the number copied.
int FileReader::CopyOut(char* dst, int n)
{
    int copied = 0;
    while (copied < n && Refill()) {
        // Each round takes the smaller of what the block still holds and what the caller still
        // wants. For n = 10 with 6 bytes left in the block, the rounds copy 6 and then 4. No NUL
        // is added; callers that want one write it themselves.
        long long piece = end - current;
        if (piece > n - copied)
            piece = n - copied;
        std::memcpy(dst + copied, current, static_cast<size_t>(piece));
        current += piece;
        copied += static_cast<int>(piece);
    }
    return copied;
}

// Appends bytes up to a NUL (consumed, not stored) or the end of the file,
// counting the newlines among them; true when the NUL was found.
bool FileReader::GatherUntilNul(String& text)
{
    while (Refill()) {
        // The search covers only the loaded bytes, so a string that runs over a block edge is
        // gathered in several pieces.
        char* nul = static_cast<char*>(std::memchr(current, '\0', static_cast<size_t>(end - current)));
        char* stop = nul ? nul : end;
        for (char* p = current; p < stop; ++p)
            if (*p == '\n')
                ++lineNo;
        AppendBytes(text, current, stop - current);
        if (nul) {
            current = nul + 1;
            return true;
        }
        // Marks the block as used up, so that the next Refill has to bring in a new one.
        current = end;
    }
    return false;
}

// ---- Bytes ----

bool FileReader::ReadChar(char& value)
{
    if (!Refill())
        return false;
    value = *current++;
    return true;
}

// Goes through the char version; the cast maps a byte 0xFF to 255 even where char is signed.
bool FileReader::ReadChar(unsigned char& value)
{
    char c;
    if (!ReadChar(c))
        return false;
    value = static_cast<unsigned char>(c);
    return true;
}

// The move is lasting: after a success the next sequential read goes on behind this byte. A failed
// move reads nothing and leaves value alone.
bool FileReader::ReadCharAt(int pos, char& value)
{
    return MoveTo(pos) && ReadChar(value);
}

bool FileReader::ReadCharAt(int pos, unsigned char& value)
{
    return MoveTo(pos) && ReadChar(value);
}

// Returns the number of bytes copied, which is below n only when the file ends first. dst gets no
// terminator.
int FileReader::ReadBytes(char* dst, int n)
{
    return n < 1 ? 0 : CopyOut(dst, n);
}

int FileReader::ReadBytes(unsigned char* dst, int n)
{
    return ReadBytes(reinterpret_cast<char*>(dst), n);
}

// ---- Integers ----

bool FileReader::ReadInt16(std::int16_t& value) { return ReadBigEndian(value); }
bool FileReader::ReadInt16(std::uint16_t& value) { return ReadBigEndian(value); }
// Like the other reads at a position, it leaves the reader behind the value, not where it stood
// before.
bool FileReader::ReadInt16At(int pos, std::int16_t& value) { return MoveTo(pos) && ReadBigEndian(value); }
bool FileReader::ReadInt16At(int pos, std::uint16_t& value) { return MoveTo(pos) && ReadBigEndian(value); }
int FileReader::ReadInt16Array(std::int16_t* values, int n) { return ReadArray(values, n); }
int FileReader::ReadInt16Array(std::uint16_t* values, int n) { return ReadArray(values, n); }

bool FileReader::ReadInt32(std::int32_t& value) { return ReadBigEndian(value); }
bool FileReader::ReadInt32(std::uint32_t& value) { return ReadBigEndian(value); }
bool FileReader::ReadInt32At(int pos, std::int32_t& value) { return MoveTo(pos) && ReadBigEndian(value); }
bool FileReader::ReadInt32At(int pos, std::uint32_t& value) { return MoveTo(pos) && ReadBigEndian(value); }
int FileReader::ReadInt32Array(std::int32_t* values, int n) { return ReadArray(values, n); }
int FileReader::ReadInt32Array(std::uint32_t* values, int n) { return ReadArray(values, n); }
// Offered for 32-bit values only, because ReadFromBuffer counts in steps of four bytes.
int FileReader::ReadInt32ArrayFromBuffer(std::int32_t* values, int n) { return ReadFromBuffer(values, n); }
int FileReader::ReadInt32ArrayFromBuffer(std::uint32_t* values, int n) { return ReadFromBuffer(values, n); }

// ---- Floating-point values ----

bool FileReader::ReadFloat(float& value) { return ReadNative(value); }
bool FileReader::ReadFloatAt(int pos, float& value) { return MoveTo(pos) && ReadNative(value); }
int FileReader::ReadFloatArray(float* values, int n) { return ReadArray(values, n); }
bool FileReader::ReadDouble(double& value) { return ReadNative(value); }
bool FileReader::ReadDoubleAt(int pos, double& value) { return MoveTo(pos) && ReadNative(value); }
int FileReader::ReadDoubleArray(double* values, int n) { return ReadArray(values, n); }

// ---- Strings ----

bool FileReader::ReadCString(String& text)
{
    // Tested before Clear, so at the end of the file text keeps its old contents.
    if (NoByteLeft())
        return false;
    text.Clear();
    // The result is ignored on purpose of the rule that a last string without a NUL still counts.
    // If the file ends in "ab", text becomes "ab" and the call returns true.
    GatherUntilNul(text);
    return true;
}

bool FileReader::ReadCStringAt(int pos, String& text)
{
    if (NoByteLeft() || pos < 0)
        return false;
    text.Clear();
    // Stricter than ReadCString: a string that ends with the file instead of a NUL gives false,
    // though text then holds the bytes gathered.
    return MoveTo(pos) && GatherUntilNul(text);
}

// Clears text and fills it with up to n bytes (fewer at the end); a text
// whose capacity is at most n first gets a buffer of exactly n + 1 bytes.
void FileReader::TakeString(String& text, int n)
{
    text.Clear();
    if (n < 1)
        return;
    if (text.capacity <= n) {
        // n + 1 would overflow an int here, so this case is turned away before the sum is formed.
        if (n == INT_MAX)
            String::ThrowAllocationError();
        text.SetCapacity(n + 1);
    }
    int taken = 0;
    while (taken < n && Refill()) {
        long long piece = end - current;
        if (piece > n - taken)
            piece = n - taken;
        AppendBytes(text, current, piece);
        current += piece;
        taken += static_cast<int>(piece);
    }
}

bool FileReader::ReadString(String& text, int n)
{
    // False only when no byte is left at the start. A text shorter than n, or an empty one for n
    // below 1, still counts as read, so callers that need all n bytes must check the length.
    if (NoByteLeft())
        return false;
    TakeString(text, n);
    return true;
}

bool FileReader::ReadStringAt(int pos, String& text, int n)
{
    if (NoByteLeft())
        return false;
    // Cleared before the move, so a failed move leaves text empty, while the test above leaves it
    // untouched.
    text.Clear();
    if (!MoveTo(pos))
        return false;
    TakeString(text, n);
    return true;
}

// dst needs room for n + 1 bytes, and for one byte even when n is below 1.
bool FileReader::ReadChars(char* dst, int n)
{
    if (NoByteLeft())
        return false;
    dst[0] = '\0';
    if (n < 1)
        return true;
    // CopyOut returns the count, which is also the index of the terminator: if 3 of 8 wanted bytes
    // exist, the NUL goes to dst[3].
    dst[CopyOut(dst, n)] = '\0';
    return true;
}

// Once the move has succeeded the result is true, even if no byte could be copied; dst is then an
// empty string. After a failed move dst is untouched.
bool FileReader::ReadCharsAt(int pos, char* dst, int n)
{
    if (!MoveTo(pos))
        return false;
    dst[0] = '\0';
    if (n >= 1)
        dst[CopyOut(dst, n)] = '\0';
    return true;
}

}  // namespace Tervalion
