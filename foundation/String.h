#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace Tervalion {

class FormattedField;

// The suite's own text type: one heap buffer holding a NUL-terminated text,
// with the text's length and the buffer's size beside it.
//
// Invariants: data is never null; data[length] is NUL; length < capacity; the
// smallest buffer is one byte. Every operation that replaces the buffer does so
// by one of three growth policies:
//   exact fit  - replaced whenever capacity != need + 1; new capacity need + 1
//   grow-only  - replaced when capacity <= need;        new capacity need + 1
//   doubling   - replaced when capacity <= need;        new capacity 2 * need
// Errors are thrown as const char* messages (see ThrowAllocationError, ...),
// always before anything changes. A value may lie in the String's own buffer
// (the String itself, or a pointer into its text): it is copied first.
class String {
public:
    // ---- Construction (capacity in brackets) ----
    String();                           // empty [1]
    explicit String(int n);             // empty [n + 1; 1 when n is negative]
    String(const String& s);            // copy of s [capacity of s]
    String(const char* s);              // s [length + 1]
    explicit String(char ch);           // one character [2]
    String(char ch, int n);             // n copies of ch [n + 1]; n < 0 gives the empty text [1]
    String(const std::string& s);       // the text of s [size + 1]
    ~String();

    // ---- Storage ----
    void Clear();                       // empty text, buffer kept
    void Compact();                     // capacity becomes length + 1 when larger
    void SetCapacity(int n);            // capacity exactly n, text cut to n - 1; n < 1: parameter error
    void Reserve(int n);                // room for n characters (grow-only); negative n: nothing
    char GetChar(int pos) const;        // position error unless 0 <= pos < length
    void SetChar(char ch, int pos);     // position error unless 0 <= pos < length

    // ---- Errors: each throws its fixed const char* message and never returns ----
    [[noreturn]] static void ThrowAllocationError();  // "ERROR: String can not be allocated."
    [[noreturn]] static void ThrowPositionError();    // "ERROR: String position is out of range"
    [[noreturn]] static void ThrowParameterError();   // "ERROR: String parameter is invalid"

    // ---- Whole assignment, exact fit; numbers as IntToText / DoubleToText ----
    String& operator=(const String& s);
    String& operator=(const char* s);
    String& operator=(char ch);         // capacity 2 afterwards
    String& operator=(int n);
    String& operator=(double x);

    // ---- Whole assignment, grow-only ----
    void Assign(const String& s);
    void Assign(const char* s);
    void Assign(char ch);
    void Assign(int n);
    void Assign(double x);

    // ---- Partial assignment, grow-only ----
    void AssignBytes(const char* p, int n);                 // exactly n bytes; n < 0: parameter error
    void AssignFirst(const String& s, int n);               // first n (0 or > length: all); n < 0: parameter error
    void AssignFirst(const char* s, int n);
    void AssignSubstring(const String& s, int pos, int n);  // min(n, length - pos) from pos; n < 0: parameter error,
    void AssignSubstring(const char* s, int pos, int n);    //   then pos outside 0..length: position error
    void AssignFrom(const String& s, int pos);              // from pos to the end; pos outside 0..length: position error
    void AssignFrom(const char* s, int pos);
    void AssignLast(const String& s, int n);                // last n (0 or > length: all); n < 0: parameter error
    void AssignLast(const char* s, int n);

    // ---- The value followed by a blank, or by sep (doubling) ----
    void AssignWord(const String& s);
    void AssignWord(const char* s);
    void AssignWord(char ch);
    void AssignWord(int n);
    void AssignWord(double x);
    void AssignWithSeparator(const String& s, char sep);
    void AssignWithSeparator(const char* s, char sep);
    void AssignWithSeparator(char ch, char sep);
    void AssignWithSeparator(int n, char sep);
    void AssignWithSeparator(double x, char sep);

    // ---- The value laid out in a field of at least width characters by a
    //      FieldFormat spec (may be null); doubling; width < 0: parameter error ----
    void AssignFormatted(const String& s, int width, const char* spec);
    void AssignFormatted(const char* s, int width, const char* spec);
    void AssignFormatted(char ch, int width, const char* spec);
    void AssignFormatted(int n, int width, const char* spec);
    void AssignFormatted(double x, int width, const char* spec);

    // Blanks at the end (or front) up to width characters (grow-only); nothing when already that long.
    void PadTo(int width, bool atFront);

    // ---- Tests (never change the String) ----
    bool HasNonBlank() const;                               // some character is not white space
    bool StartsWith(const String& v) const;                 // an empty v gives true
    bool StartsWith(const char* v) const;
    bool StartsWith(char ch) const;
    bool MatchesAt(const String& v, int pos) const;         // text at pos begins with v;
    bool MatchesAt(const char* v, int pos) const;           //   position error unless 0 <= pos < length
    bool MatchesAt(char ch, int pos) const;
    bool EndsWith(const String& v) const;                   // strictly longer than v and ends with it
    bool EndsWith(const char* v) const;
    bool EndsWith(char ch) const;
    bool Contains(const String& v) const;                   // false for an empty v
    bool Contains(const char* v) const;
    bool Contains(char ch) const;                           // false for NUL
    bool IsIn(const char* s) const;                         // the text occurs in s

    // ---- Index searches: the index, or -1 ----
    int IndexOf(const String& v) const;                     // an empty v gives 0
    int IndexOf(const char* v) const;
    int IndexOf(char ch) const;                             // NUL gives the length
    int LastIndexOf(const String& v) const;                 // an empty v gives length - 1
    int LastIndexOf(const char* v) const;
    int LastIndexOf(char ch) const;

    // ---- Cursor searches: true and pos moved to the occurrence; false, pos unchanged ----
    [[nodiscard]] bool Find(const String& v, int& pos) const;          // forwards from pos
    [[nodiscard]] bool Find(const char* v, int& pos) const;
    [[nodiscard]] bool Find(char ch, int& pos) const;
    [[nodiscard]] bool FindBackward(const String& v, int& pos) const;  // backwards from pos;
    [[nodiscard]] bool FindBackward(const char* v, int& pos) const;    //   pos -1 first becomes length - 1
    [[nodiscard]] bool FindBackward(char ch, int& pos) const;

    // ---- Extraction: arrays belong to the caller (delete[]) ----
    [[nodiscard]] char* NewCharArray() const;                   // the whole text
    [[nodiscard]] char* NewCharArray(int n) const;              // first min(n, length); n < 0: parameter error
    [[nodiscard]] char* NewCharArray(int pos, int n) const;     // n from pos (0 or too many: the rest);
                                                                //   n < 0: parameter error, bad pos: position error
    char* CopyTo(char* buffer, int n, bool terminate) const;            // first n (0 or > length: all); returns buffer
    char* CopyTo(char* buffer, int n, int pos, bool terminate) const;   // n from pos, as NewCharArray(pos, n)

    // ---- Appending the value's text (doubling, except AppendExact: exact fit) ----
    void AppendExact(const String& s);
    void AppendExact(const char* s);
    void AppendExact(char ch);
    void AppendExact(int n);
    void AppendExact(double x);
    String& operator+=(const String& s);
    String& operator+=(const char* s);
    String& operator+=(char ch);
    String& operator+=(int n);
    String& operator+=(double x);
    void Append(const String& s);
    void Append(const char* s);
    void Append(char ch);
    void Append(int n);
    void Append(double x);
    void AppendFirst(const String& s, int n);               // first n (0 or > length: all); n < 0: parameter error
    void AppendFirst(const char* s, int n);
    void AppendSubstring(const String& s, int pos, int n);  // n from pos (0 or too many: the rest); n < 0:
    void AppendSubstring(const char* s, int pos, int n);    //   parameter error; pos outside 0..length-1 (String)
                                                            //   or 0..length (array): position error
    void AppendLine();                                      // a newline
    void AppendLine(const String& s);                       // the value, then a newline
    void AppendLine(const char* s);
    void AppendLine(char ch);
    void AppendLine(int n);
    void AppendLine(double x);
    void AppendWord(const String& s);                       // the value, then a blank
    void AppendWord(const char* s);
    void AppendWord(char ch);
    void AppendWord(int n);
    void AppendWord(double x);
    void AppendWithSeparator(const String& s, char sep);    // the value, then sep
    void AppendWithSeparator(const char* s, char sep);
    void AppendWithSeparator(char ch, char sep);
    void AppendWithSeparator(int n, char sep);
    void AppendWithSeparator(double x, char sep);
    void AppendFormatted(const String& s, int width, const char* spec);  // a field as AssignFormatted
    void AppendFormatted(const char* s, int width, const char* spec);
    void AppendFormatted(char ch, int width, const char* spec);
    void AppendFormatted(int n, int width, const char* spec);
    void AppendFormatted(double x, int width, const char* spec);

    // ---- In-place editing (growth by doubling) ----
    void Overwrite(const String& s, int pos);               // the value over the text from pos, growing past
    void Overwrite(const char* s, int pos);                 //   the end; position error unless 0 <= pos < length
    void Overwrite(char ch, int pos);
    void Overwrite(const String& s, int pos, int n);        // the first min(n, length of s) characters;
    void Overwrite(const char* s, int pos, int n);          //   then n < 0: parameter error
    void ReplaceFrom(const String& s, int pos);             // first pos characters, then the value;
    void ReplaceFrom(const char* s, int pos);               //   position error unless 0 <= pos <= length
    void ReplaceFrom(char ch, int pos);
    void ReplaceFrom(int n, int pos);
    void ReplaceFrom(double x, int pos);
    void Insert(const String& s, int pos);                  // the value before pos;
    void Insert(const char* s, int pos);                    //   position error unless 0 <= pos <= length
    void Insert(char ch, int pos);
    void Prepend(const String& s);
    void Prepend(const char* s);
    void Prepend(char ch);
    void DeleteChar(int pos);                               // position error unless 0 <= pos < length
    void Erase(int pos, int n);                             // min(n, length - pos) from pos; n < 0: parameter
                                                            //   error, then position error unless 0 <= pos < length
    void DropFirst(int n);                                  // first min(n, length); n < 0: parameter error
    void DropLast(int n);                                   // last min(n, length); n < 0: parameter error
    void Truncate(int pos);                                 // keeps pos characters; position error unless 0 <= pos < length
    void ToUpper();
    void ToLower();
    void TrimLeft();                                        // white space as isspace
    void TrimRight();
    void Trim();
    void Fill(char ch);                                     // every character becomes ch
    void AssignRepeated(char ch, int n);                    // n copies of ch; n < 0: parameter error
    void Reverse();
    bool EndsWithNewline() const;

    // ---- Hexadecimal text ----
    void AssignHex(int value, int minDigits, bool withPrefix);  // upper-case digits, at least minDigits, "0x" first
    int GetHexValue() const;                                    // the text read as hexadecimal ("0x" optional); 0 when none

    // ---- Number text ----
    bool IsNumber() const;                                  // the text is a decimal number
    [[nodiscard]] static char* IntToText(int value);        // new array, exactly the text's size
    [[nodiscard]] static char* DoubleToText(double value);  // new 24-byte array; at most 15 significant digits

    // ---- The record, read directly by the library and the programs ----
    char* data;     // the buffer of capacity bytes: the text and a NUL
    int length;     // characters in the text
    int capacity;   // bytes in the buffer, the NUL included

private:
    enum class Growth { ExactFit, GrowOnly, Doubling };

    // The text of a value of one of the five kinds; owns a number's text.
    class Value {
    public:
        explicit Value(const String& s);
        explicit Value(const char* s);
        explicit Value(char ch);
        explicit Value(int n);
        explicit Value(double x);
        Value(const Value&) = delete;
        Value& operator=(const Value&) = delete;
        const char* text;
        int length;
    private:
        std::unique_ptr<char[]> number;
        char single[2];
    };

    // Frees a replaced buffer at the end of an operation, once the value
    // (which may lie in the old buffer) has been copied.
    struct OldBuffer {
        char* buffer;
        ~OldBuffer() { delete[] buffer; }
    };

    static char* Allocate(long long size);
    bool InBuffer(const char* p) const;
    char* MakeRoom(long long need, Growth growth, bool keepText);
    static int CountOf(int n, int available);
    void AssignText(const char* p, int n, Growth growth);
    void AssignText(const Value& v, Growth growth) { AssignText(v.text, v.length, growth); }
    void AssignClosed(const Value& v, char closing);
    void AppendText(const char* p, int n, Growth growth);
    void AppendText(const Value& v, Growth growth) { AppendText(v.text, v.length, growth); }
    void AppendClosed(const Value& v, char closing);
    void InsertText(const char* p, int n, int pos);
    void InsertText(const Value& v, int pos) { InsertText(v.text, v.length, pos); }
    void OverwriteText(const char* p, int n, int pos);
    void OverwriteText(const Value& v, int pos) { OverwriteText(v.text, v.length, pos); }
    void ReplaceText(const char* p, int n, int pos);
    void ReplaceText(const Value& v, int pos) { ReplaceText(v.text, v.length, pos); }
    void PlaceField(const FormattedField& field, int width, bool append);
};

// ---- Concatenation: a new String of exactly the joined text (capacity length + 1) ----
String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const String& a, char b);
String operator+(const String& a, int b);
String operator+(const String& a, double b);
String operator+(const char* a, const String& b);
String operator+(char a, const String& b);
String operator+(int a, const String& b);
String operator+(double a, const String& b);

// Byte-wise order of the texts (as strcmp), for tables keyed by String.
bool operator<(const String& a, const String& b);

// Reads one line (up to a newline, which is consumed and not stored) into s,
// growing its buffer to twice the count whenever it fills; returns in, whose
// state tells whether the input ended before a newline.
std::istream& ReadStringLine(std::istream& in, String& s);

// Writes the text up to its first NUL, with the stream's formatting of a C string.
std::ostream& operator<<(std::ostream& out, const String& s);

}  // namespace Tervalion
