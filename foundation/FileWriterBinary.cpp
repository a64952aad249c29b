// The binary, zero-terminated, fixed-width, padded and stream-style writes of
// FileWriter. They fill the same buffer by the same rule as the text writes,
// so a value may straddle two blocks.
#include <cstring>
#include <memory>

#include "FileWriter.h"

namespace Tervalion {

// Most significant byte first, whatever the machine's byte order.
template <typename T>
void FileWriter::PutBigEndian(T value)
{
    // Widening a negative 16-bit value sets the upper half of bits, but only the low sizeof(T)
    // bytes are stored: -2 becomes 0xFFFFFFFE and is written as FF FE.
    unsigned char bytes[sizeof(T)];
    auto bits = static_cast<std::uint32_t>(value);
    // Fills the array from its last byte, since the lowest eight bits come off first. For the
    // 16-bit value 258, 02 goes to bytes[1] and then 01 to bytes[0]; ReadBigEndian puts them
    // together again.
    for (size_t i = sizeof(T); i > 0; --i) {
        bytes[i - 1] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
    Put(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// The value's bytes as they lie in memory.
template <typename T>
void FileWriter::PutNative(T value)
{
    // The counterpart of ReadNative: both sides copy raw memory, so writer and reader must agree
    // on byte order and floating-point format.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    Put(bytes, sizeof(T));
}

// Never shortens the text, unlike WriteFixed; width is only a minimum.
void FileWriter::PutField(const char* text, long long length, int width, bool rightAlign)
{
    // Width 8 with 5 characters gives a gap of 3. Width 3, or a negative width, gives 0, and the
    // text goes out whole.
    long long gap = width > length ? width - length : 0;
    if (rightAlign)
        PutRepeated(' ', gap);
    Put(text, length);
    if (!rightAlign)
        PutRepeated(' ', gap);
}

// ---- Bytes ----

void FileWriter::WriteByte(char value)
{
    Put(&value, 1);
}

void FileWriter::WriteBytes(const char* values, int count)
{
    if (count > 0)
        Put(values, count);
}

void FileWriter::WriteByte(unsigned char value)
{
    // The cast keeps the bit pattern, so 200 is stored as the byte C8.
    WriteByte(static_cast<char>(value));
}

void FileWriter::WriteBytes(const unsigned char* values, int count)
{
    if (count > 0)
        Put(reinterpret_cast<const char*>(values), count);
}

// ---- Integers and floating-point values ----

void FileWriter::WriteInt16(std::int16_t value) { PutBigEndian(value); }
void FileWriter::WriteInt16(std::uint16_t value) { PutBigEndian(value); }
void FileWriter::WriteInt32(std::int32_t value) { PutBigEndian(value); }
void FileWriter::WriteInt32(std::uint32_t value) { PutBigEndian(value); }
void FileWriter::WriteFloat(float value) { PutNative(value); }
void FileWriter::WriteDouble(double value) { PutNative(value); }

// Values go one by one through Put, giving the same bytes as that many single writes. No count is
// stored, so the reader has to know how many to ask for.
void FileWriter::WriteInt16Array(const std::int16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutBigEndian(values[i]);
}

void FileWriter::WriteInt16Array(const std::uint16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutBigEndian(values[i]);
}

void FileWriter::WriteInt32Array(const std::int32_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutBigEndian(values[i]);
}

void FileWriter::WriteInt32Array(const std::uint32_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutBigEndian(values[i]);
}

// Elements are stored without padding or a count, as ReadFloatArray expects.
void FileWriter::WriteFloatArray(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutNative(values[i]);
}

void FileWriter::WriteDoubleArray(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutNative(values[i]);
}

// ---- Zero-terminated texts ----

void FileWriter::WriteCString(const String& s)
{
    // A NUL inside the String is written as well, and ReadCString would then stop at it and leave
    // the rest for the next read.
    Put(s.data, s.length);
    PutValue('\0');
}

void FileWriter::WriteCString(const char* s)
{
    PutValue(s);
    PutValue('\0');
}

// ---- Fields ----

void FileWriter::WriteFixed(const String& s, int width)
{
    // Without this test a negative width would become a negative length for Put.
    if (width <= 0)
        return;
    // For width 5, "abcdefg" is cut to "abcde" and "abc" gets two blanks, so every field has the
    // same size and can be found by its position.
    long long kept = s.length < width ? s.length : width;
    Put(s.data, kept);
    PutRepeated(' ', width - kept);
}

void FileWriter::WriteFixed(const char* s, int width)
{
    if (width <= 0)
        return;
    // Looks at no more than width characters of the text.
    long long kept = 0;
    // The bound is tested before the character, so a text without a NUL is fine as long as it has
    // width characters.
    while (kept < width && s[kept] != '\0')
        ++kept;
    Put(s, kept);
    PutRepeated(' ', width - kept);
}

void FileWriter::WritePadded(const String& s, int width, bool rightAlign)
{
    PutField(s.data, s.length, width, rightAlign);
}

void FileWriter::WritePadded(const char* s, int width, bool rightAlign)
{
    PutField(s, static_cast<long long>(std::strlen(s)), width, rightAlign);
}

void FileWriter::WritePadded(char ch, int width, bool rightAlign)
{
    // The length is given as 1, so the single character needs no terminator.
    PutField(&ch, 1, width, rightAlign);
}

void FileWriter::WritePadded(int n, int width, bool rightAlign)
{
    // The text must outlive PutField, which may put the blanks first and read the text only
    // afterwards.
    std::unique_ptr<char[]> text(String::IntToText(n));
    PutField(text.get(), static_cast<long long>(std::strlen(text.get())), width, rightAlign);
}

// A number wider than the field is written in full, so columns may shift but no digit is lost.
void FileWriter::WritePadded(double x, int width, bool rightAlign)
{
    std::unique_ptr<char[]> text(String::DoubleToText(x));
    PutField(text.get(), static_cast<long long>(std::strlen(text.get())), width, rightAlign);
}

// ---- Stream style ----

FileWriter& FileWriter::operator<<(const String& s) { PutValue(s); return *this; }
// Returning the writer lets calls be chained. The argument's type picks the form: 'A' is written
// as that character, while an int is written as decimal text.
FileWriter& FileWriter::operator<<(const char* s) { PutValue(s); return *this; }
FileWriter& FileWriter::operator<<(char ch) { PutValue(ch); return *this; }
FileWriter& FileWriter::operator<<(int n) { PutValue(n); return *this; }
FileWriter& FileWriter::operator<<(double x) { PutValue(x); return *this; }

}  // namespace Tervalion
