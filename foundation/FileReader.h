// Buffered input over one file at a time: text reads that count the newlines
// they consume, big-endian integer and native floating-point reads, and
// positioning by absolute byte offset.
//
// The file is read in blocks of bufferSize bytes: block k holds the bytes from
// k * bufferSize on. The end of the file is known only from a short block; a
// block that fills the buffer exactly is never taken as the last one, so at
// the end of a file whose size is a multiple of the buffer size one more
// (empty) block read shows the end.
//
// A blank is one of space, tab, newline, vertical tab, form feed and carriage
// return; a newline is byte 10 ('\r' is an ordinary character for line reads).
//
// A reader reads a file of its own, opened by name, or one that an InputFile
// holds open, which several readers may read at once (each from its own
// position, also on several threads).
//
// Nothing is thrown for input problems: results report the end of the file, a
// negative position or a failed seek. A real read error (the system failing to
// read, not the end of the file) ends the input like the end of the file and
// is kept for Failed() until the next successful Open. Strings are filled by
// the doubling rule of String::Append, whose allocation error is the only
// exception that can leave a reader.
//
// The buffer size must be positive while a file is read, and at least the size
// of any value read from it (8 bytes covers every binary read).
#pragma once

#include <cstdint>
#include <fstream>

#include "String.h"

namespace Tervalion {

class InputFile;

class FileReader {
public:
    // ---- Construction ----
    FileReader();                       // 1024-byte buffer, no file open
    explicit FileReader(int size);      // size-byte buffer (none when 0)
    ~FileReader();                      // frees the buffer, closes an open file
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Replaces the buffer by one of n bytes and drops what was buffered; for a
    // reader that is not reading a file (the line count and the file stay).
    // Reads then find nothing until the next Open.
    void SetBufferSize(int n);

    // ---- Files ----
    // Resets the line count, opens the file and loads its first block; false
    // when it cannot be opened (Error() then tells why) or a file is still
    // open in this reader (that file and its buffered position then stay).
    [[nodiscard]] bool Open(const String& path);
    [[nodiscard]] bool Open(const char* path);
    // The same, but the reader starts at byte position: only the block that
    // holds it is loaded. False also for a negative position or a failed
    // seek (the file is then closed again).
    [[nodiscard]] bool OpenAt(const char* path, long long position);
    // The same on the file that file holds open, which must outlive the
    // reading (until Close or another Open); false, errno telling why, when
    // it holds none.
    [[nodiscard]] bool Open(const InputFile& file);
    [[nodiscard]] bool OpenAt(const InputFile& file, long long position);
    // Closes the file; nothing when none is open.
    void Close();
    // True when the file system reports an entry of any kind at path.
    static bool Exists(const String& path);
    static bool Exists(const char* path);
    // True after a real read error in the file opened last (not the end of the file).
    bool Failed() const;
    // The system's error number of that read error, or after an Open that
    // failed, of that failure (ENOENT: nothing there); 0 while none.
    int Error() const;

    // ---- Position ----
    // The next read starts at byte pos, loading its block unless it is the
    // buffered one; false for pos < 0 or a failed seek. A position at or
    // past the end of the file is accepted; reads there find nothing.
    [[nodiscard]] bool Seek(long long pos);
    long long Tell() const;             // byte offset of the next unread byte
    int GetLineNumber() const;          // newlines consumed by text reads since Open
    bool AtEnd() const;                 // the last block is buffered and no unread byte is left

    // ---- Text reads (newlines consumed are counted) ----
    void SkipBlanks();                                  // up to the next non-blank byte or the end
    [[nodiscard]] bool ReadNonBlankChar(char& ch);      // the next non-blank byte; false at the end
    [[nodiscard]] bool ReadWord(String& word);          // the next blank-delimited word (the blank after it
                                                        //   stays unread); false, word empty, at the end
    void SkipWords(unsigned int n);                     // n words and the blank ending each
    // Bytes up to delimiter or a newline, which is consumed and not stored;
    // false, field unchanged, when no byte is left.
    [[nodiscard]] bool ReadField(String& field, char delimiter);
    void SkipPast(char ch, unsigned int n);             // past the next n bytes equal to ch
    // Bytes up to the next newline, which is consumed and not stored (a '\r'
    // before it stays); a last line without a newline counts; false, line
    // unchanged, when no byte is left.
    [[nodiscard]] bool ReadLine(String& line);
    // The next line that holds a non-blank byte, blank lines consumed; false
    // when none is left (line then empty or blank).
    [[nodiscard]] bool ReadNonBlankLine(String& line);
    FileReader& operator>>(String& line);               // ReadLine; at the end line is left empty
    void SkipLines(unsigned int n);                     // past the next n newlines

    // ---- Binary reads: integers big-endian, float and double in the
    //      machine's own byte order. A value cut short by the end of the file
    //      gives false and consumes nothing. The ...At forms first move to pos
    //      (false for pos < 0 or a failed seek) and leave the reader behind
    //      the value. No binary read counts newlines, except the two C-string reads.
    [[nodiscard]] bool ReadChar(char& value);
    [[nodiscard]] bool ReadChar(unsigned char& value);
    [[nodiscard]] bool ReadCharAt(int pos, char& value);
    [[nodiscard]] bool ReadCharAt(int pos, unsigned char& value);
    int ReadBytes(char* dst, int n);                    // bytes copied (0 for n < 1, fewer at the end)
    int ReadBytes(unsigned char* dst, int n);

    [[nodiscard]] bool ReadInt16(std::int16_t& value);
    [[nodiscard]] bool ReadInt16(std::uint16_t& value);
    [[nodiscard]] bool ReadInt16At(int pos, std::int16_t& value);
    [[nodiscard]] bool ReadInt16At(int pos, std::uint16_t& value);
    int ReadInt16Array(std::int16_t* values, int n);    // values read (0 for n <= 0, fewer at the end)
    int ReadInt16Array(std::uint16_t* values, int n);

    [[nodiscard]] bool ReadInt32(std::int32_t& value);
    [[nodiscard]] bool ReadInt32(std::uint32_t& value);
    [[nodiscard]] bool ReadInt32At(int pos, std::int32_t& value);
    [[nodiscard]] bool ReadInt32At(int pos, std::uint32_t& value);
    int ReadInt32Array(std::int32_t* values, int n);    // values read (0 for n <= 0, fewer at the end)
    int ReadInt32Array(std::uint32_t* values, int n);
    // Up to n values from the buffered bytes only, with no block read: n when
    // all were there; else the number taken in the last block, and 0 in any
    // other block (the values taken stay stored and consumed).
    int ReadInt32ArrayFromBuffer(std::int32_t* values, int n);
    int ReadInt32ArrayFromBuffer(std::uint32_t* values, int n);

    [[nodiscard]] bool ReadFloat(float& value);
    [[nodiscard]] bool ReadFloatAt(int pos, float& value);
    int ReadFloatArray(float* values, int n);           // values read
    [[nodiscard]] bool ReadDouble(double& value);
    [[nodiscard]] bool ReadDoubleAt(int pos, double& value);
    int ReadDoubleArray(double* values, int n);         // values read

    // ---- String reads ----
    // Bytes up to a NUL (consumed, not stored) or the end; false, text
    // unchanged, when no byte is left.
    [[nodiscard]] bool ReadCString(String& text);
    // The same from pos; false when no byte is left before the call, for
    // pos < 0, a failed seek, or when the file ends before a NUL.
    [[nodiscard]] bool ReadCStringAt(int pos, String& text);
    // The next up to n bytes (fewer at the end); false, text unchanged, when no
    // byte is left. A text whose capacity is at most n gets exactly n + 1 bytes.
    [[nodiscard]] bool ReadString(String& text, int n);
    // Up to n bytes from pos; false when no byte is left before the call, for
    // pos < 0 or a failed seek (text then empty).
    [[nodiscard]] bool ReadStringAt(int pos, String& text, int n);
    // Up to n bytes into dst (n + 1 bytes of room), NUL after them; false, dst
    // untouched, when no byte is left.
    [[nodiscard]] bool ReadChars(char* dst, int n);
    // Up to n bytes from pos into dst, NUL after them; false for pos < 0 or a failed seek.
    [[nodiscard]] bool ReadCharsAt(int pos, char* dst, int n);

private:
    bool NoByteLeft() const;
    bool Refill();
    void LoadBlock(long long index);
    bool MoveTo(long long pos);
    void AppendBytes(String& text, const char* p, long long n);
    bool GatherUntilNul(String& text);
    void TakeString(String& text, int n);
    int CopyOut(char* dst, int n);
    bool TakeValue(unsigned char* bytes, int size);
    template <typename T> bool ReadBigEndian(T& value);
    template <typename T> bool ReadNative(T& value);
    template <typename T> int ReadArray(T* values, int n);
    template <typename T> int ReadFromBuffer(T* values, int n);

    std::ifstream stream;   // the open file; used for opening, closing, seeking and whole-block reads
    const InputFile* input; // instead of stream, the file being read by position; null when none
    char* buffer;           // the buffered block; null while bufferSize is 0
    char* current;          // next unread byte
    char* end;              // one past the last valid byte of the block
    int bufferSize;         // block size in bytes
    long long block;        // index of the buffered block
    int count;              // bytes the last block read obtained
    int lineNo;             // newlines consumed by text reads since Open
    bool lastBlock;         // the last block read obtained fewer than bufferSize bytes
    bool readError;         // a block read met a real read error since the last Open
    int readErrorNumber;    // errno of that read error
};

}  // namespace Tervalion
