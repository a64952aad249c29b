// Buffered output to one file at a time. Every write copies its bytes into a
// block buffer; whenever the buffer fills to its last byte, the whole buffer
// is handed to the file in one write, so the buffer is never left full and
// only Close hands over a shorter rest. Numbers become text through
// String::IntToText and String::DoubleToText. Integers are written big-endian,
// float and double in the machine's own byte order.
//
// No failure is silent: the first failed open, hand-over or close puts the
// writer into its failed state, which lasts until the next open. While
// failed, hand-overs are discarded. Failed() and the result of Close report
// it, so that a file is never put in place of a good one after a lost write.
//
// A writer may be opened and closed for one file after another; Open,
// OpenAppend and SetBufferSize drop whatever is pending. A writer without a
// buffer (size 0) hands every write straight to the file.
#pragma once

#include <cstdint>

#include "String.h"

namespace Tervalion {

class FileWriter {
public:
    // ---- Construction ----
    FileWriter();                       // 1024-byte buffer, no file open
    explicit FileWriter(int size);      // size-byte buffer (none when 0)
    // Frees the buffer without handing its pending bytes over; closes an open file.
    virtual ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Replaces the buffer by one of n bytes, dropping the pending bytes.
    void SetBufferSize(int n);

    // ---- Files ----
    // Creates the file or cuts it to length 0; false (failed state) when it
    // cannot be opened or a file is still open in this writer.
    [[nodiscard]] virtual bool Open(const String& path);
    [[nodiscard]] virtual bool Open(const char* path);
    // The same, keeping an existing file's contents in front of the new bytes.
    [[nodiscard]] virtual bool OpenAppend(const String& path);
    [[nodiscard]] virtual bool OpenAppend(const char* path);
    // Hands over the pending bytes and closes the file; false when this file
    // met any failure (also when no file was open).
    virtual bool Close();
    // True when the file system reports an entry of any kind at path.
    virtual bool Exists(const String& path) const;
    virtual bool Exists(const char* path) const;

    // ---- Text writes: the value's bytes (a String's length bytes), then the terminator named ----
    virtual void Write(const String& s);
    virtual void Write(const char* s);
    virtual void Write(char ch);
    virtual void Write(int n);
    virtual void Write(double x);
    virtual void NewLine();
    virtual void WriteLine(const String& s);            // then a newline
    virtual void WriteLine(const char* s);
    virtual void WriteLine(char ch);
    virtual void WriteLine(int n);
    virtual void WriteLine(double x);
    virtual void WriteWord(const String& s);            // then a blank
    virtual void WriteWord(const char* s);
    virtual void WriteWord(char ch);
    virtual void WriteWord(int n);
    virtual void WriteWord(double x);
    virtual void WriteSeparated(const String& s, char separator);   // then the separator
    virtual void WriteSeparated(const char* s, char separator);
    virtual void WriteSeparated(char ch, char separator);
    virtual void WriteSeparated(int n, char separator);
    virtual void WriteSeparated(double x, char separator);

    // ---- Binary writes (counts below 1 write nothing) ----
    virtual void WriteByte(char value);
    virtual void WriteBytes(const char* values, int count);
    virtual void WriteByte(unsigned char value);
    virtual void WriteBytes(const unsigned char* values, int count);
    virtual void WriteInt16(std::int16_t value);        // 2 bytes, big-endian
    virtual void WriteInt16Array(const std::int16_t* values, int count);
    virtual void WriteInt16(std::uint16_t value);
    virtual void WriteInt16Array(const std::uint16_t* values, int count);
    virtual void WriteInt32(std::int32_t value);        // 4 bytes, big-endian
    virtual void WriteInt32Array(const std::int32_t* values, int count);
    virtual void WriteInt32(std::uint32_t value);
    virtual void WriteInt32Array(const std::uint32_t* values, int count);
    virtual void WriteFloat(float value);               // 4 bytes, native order
    virtual void WriteFloatArray(const float* values, int count);
    virtual void WriteDouble(double value);             // 8 bytes, native order
    virtual void WriteDoubleArray(const double* values, int count);
    virtual void WriteCString(const String& s);         // the text, then a zero byte
    virtual void WriteCString(const char* s);

    // ---- Fields ----
    // Exactly width characters: the text cut to width, then blanks.
    virtual void WriteFixed(const String& s, int width);
    virtual void WriteFixed(const char* s, int width);
    // max(width, length) characters: blanks then the text when rightAlign, else the text then blanks.
    virtual void WritePadded(const String& s, int width, bool rightAlign);
    virtual void WritePadded(const char* s, int width, bool rightAlign);
    virtual void WritePadded(char ch, int width, bool rightAlign);
    virtual void WritePadded(int n, int width, bool rightAlign);
    virtual void WritePadded(double x, int width, bool rightAlign);

    // ---- Stream style: as Write; returns the writer ----
    virtual FileWriter& operator<<(const String& s);
    virtual FileWriter& operator<<(const char* s);
    virtual FileWriter& operator<<(char ch);
    virtual FileWriter& operator<<(int n);
    virtual FileWriter& operator<<(double x);

    // ---- Not virtual ----
    // Creates a new file for a temporary copy, through FileCalls: fails when
    // the name exists (also as a symbolic link); mode 0600.
    [[nodiscard]] bool OpenExclusive(const String& path);
    [[nodiscard]] bool OpenExclusive(const char* path);
    // True from the first failed open, hand-over or close until the next open.
    bool Failed() const;
    // The system's error number of that first failure; 0 while none.
    int Error() const;
    void WriteRepeated(char ch, int count);             // count copies of ch
    // Cuts the pending bytes back to end right after the first newline that
    // follows their last non-blank byte; the first pending byte always stays,
    // bytes already handed over are never touched.
    void TrimTrailingBlankLines();

private:
    bool OpenWith(const char* path, int flags, unsigned int mode);
    void Put(const char* p, long long n);
    void PutValue(const String& s);
    void PutValue(const char* s);
    void PutValue(char ch);
    void PutValue(int n);
    void PutValue(double x);
    void PutRepeated(char ch, long long n);
    void PutField(const char* text, long long length, int width, bool rightAlign);
    template <typename T> void PutBigEndian(T value);
    template <typename T> void PutNative(T value);
    void HandOver(const char* p, long long n);
    // Enters the failed state; number is kept when it is the first failure.
    void Fail(int number);

    int stream;             // descriptor of the open file; -1 when none
    bool failed;            // an open, hand-over or close failed since the last open
    int error;              // errno of the first of those failures
    char* buffer;           // the block buffer; null when bufferSize is 0
    char* current;          // next free byte of the buffer
    char* end;              // buffer + bufferSize
    int bufferSize;         // size of the buffer in bytes
};

}  // namespace Tervalion
