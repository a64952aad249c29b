// String: tests, searches, extraction and concatenation. None of these
// change the String; the text ends at its first NUL for every comparison.
#include <cctype>
#include <cstring>

#include "String.h"

namespace Tervalion {

namespace {

int Length(const char* s)
{
    return static_cast<int>(std::strlen(s));
}

// True when the text at p begins with the n characters of v.
bool BeginsWith(const char* p, const char* v, int n)
{
    // strncmp also stops at a NUL, so p may have fewer than n characters left. With n at zero the
    // result is true.
    return std::strncmp(p, v, static_cast<size_t>(n)) == 0;
}

}  // namespace

// ---- Tests ----

bool String::HasNonBlank() const
{
    for (const char* p = data; *p != '\0'; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return true;
    return false;
}

bool String::StartsWith(const String& v) const
{
    return StartsWith(v.data);
}

bool String::StartsWith(const char* v) const
{
    int n = Length(v);
    // An empty v starts any text, the empty one included.
    return n <= length && BeginsWith(data, v, n);
}

bool String::StartsWith(char ch) const
{
    return length > 0 && data[0] == ch;
}

bool String::MatchesAt(const String& v, int pos) const
{
    return MatchesAt(v.data, pos);
}

bool String::MatchesAt(const char* v, int pos) const
{
    // An empty String has no valid position, so this throws where StartsWith would still give an
    // answer.
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    int n = Length(v);
    return n <= length - pos && BeginsWith(data + pos, v, n);
}

bool String::MatchesAt(char ch, int pos) const
{
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    return data[pos] == ch;
}

bool String::EndsWith(const String& v) const
{
    return EndsWith(v.data);
}

bool String::EndsWith(const char* v) const
{
    // A text does not end with itself.
    int n = Length(v);
    // For "main.cpp" and ".cpp" the comparison starts at 8 - 4 = 4. An empty v ends any text that
    // is not empty itself.
    return length > n && BeginsWith(data + length - n, v, n);
}

bool String::EndsWith(char ch) const
{
    // Unlike the text forms, this accepts a match that is the whole text: "x" ends with 'x'.
    return length > 0 && data[length - 1] == ch;
}

bool String::Contains(const String& v) const
{
    return Contains(v.data);
}

bool String::Contains(const char* v) const
{
    // An empty v is not contained, although IndexOf reports it at 0.
    return *v != '\0' && std::strstr(data, v) != nullptr;
}

bool String::Contains(char ch) const
{
    // Without the first test strchr would find the terminator.
    return ch != '\0' && std::strchr(data, ch) != nullptr;
}

bool String::IsIn(const char* s) const
{
    // The roles are turned round: this text is looked for in s, and an empty String is in any s.
    return std::strstr(s, data) != nullptr;
}

// ---- Index searches ----

int String::IndexOf(const String& v) const
{
    return IndexOf(v.data);
}

int String::IndexOf(const char* v) const
{
    const char* found = std::strstr(data, v);
    return found != nullptr ? static_cast<int>(found - data) : -1;
}

int String::IndexOf(char ch) const
{
    // The terminator counts as found, at the index length.
    if (ch == '\0')
        return length;
    const char* found = std::strchr(data, ch);
    return found != nullptr ? static_cast<int>(found - data) : -1;
}

int String::LastIndexOf(const String& v) const
{
    return LastIndexOf(v.data);
}

int String::LastIndexOf(const char* v) const
{
    int n = Length(v);
    // An empty text gives -1 even for an empty v; in any other text an empty v is reported at the
    // last character.
    if (n > length || length == 0)
        return -1;
    if (n == 0)
        return length - 1;
    // Starts at the last place where v still fits: for "bc" in "abcabc" that is 4, where it
    // matches at once.
    for (int i = length - n; i >= 0; --i)
        if (BeginsWith(data + i, v, n))
            return i;
    return -1;
}

int String::LastIndexOf(char ch) const
{
    // Goes by length, so the terminator is not looked at: '\0' gives -1 unless the text itself
    // holds a NUL.
    for (int i = length - 1; i >= 0; --i)
        if (data[i] == ch)
            return i;
    return -1;
}

// ---- Cursor searches ----

bool String::Find(const String& v, int& pos) const
{
    return Find(v.data, pos);
}

bool String::Find(const char* v, int& pos) const
{
    // A position outside the text gives false instead of an exception. A failed search leaves pos
    // alone.
    if (pos < 0 || pos >= length)
        return false;
    const char* found = std::strstr(data + pos, v);
    if (found == nullptr)
        return false;
    // A match at pos itself counts, so the caller has to step on before the next call. In "a,b,c"
    // a comma is found from 0 at 1 and from 2 at 3; from 4 the result is false.
    pos = static_cast<int>(found - data);
    return true;
}

bool String::Find(char ch, int& pos) const
{
    if (pos < 0 || pos >= length)
        return false;
    // pos then equals length, so a further call from there returns false.
    if (ch == '\0') {
        pos = length;
        return true;
    }
    const char* found = std::strchr(data + pos, ch);
    if (found == nullptr)
        return false;
    pos = static_cast<int>(found - data);
    return true;
}

bool String::FindBackward(const String& v, int& pos) const
{
    return FindBackward(v.data, pos);
}

bool String::FindBackward(const char* v, int& pos) const
{
    // -1 asks for a start at the last character, and pos keeps that index if nothing is found. A
    // caller that steps back from a match at 0 arrives at -1 again, so it must stop by itself.
    if (pos == -1)
        pos = length - 1;
    int n = Length(v);
    if (pos < 0 || pos >= length || n > length)
        return false;
    // Only the start of a match has to be at or before pos; its end may lie beyond.
    for (int i = pos; i >= 0; --i) {
        if (BeginsWith(data + i, v, n)) {
            pos = i;
            return true;
        }
    }
    return false;
}

bool String::FindBackward(char ch, int& pos) const
{
    if (pos == -1)
        pos = length - 1;
    if (pos < 0 || pos >= length)
        return false;
    for (int i = pos; i >= 0; --i) {
        if (data[i] == ch) {
            pos = i;
            return true;
        }
    }
    return false;
}

// ---- Extraction ----

char* String::NewCharArray() const
{
    // The caller owns the array and frees it with delete[]. The last byte copied is the
    // terminator.
    char* array = new char[static_cast<size_t>(length) + 1];
    std::memcpy(array, data, static_cast<size_t>(length) + 1);
    return array;
}

char* String::NewCharArray(int n) const
{
    if (n < 0)
        ThrowParameterError();
    // Zero gives an empty array here, unlike in the form with a position.
    int count = n < length ? n : length;
    char* array = new char[static_cast<size_t>(count) + 1];
    std::memcpy(array, data, static_cast<size_t>(count));
    array[count] = '\0';
    return array;
}

char* String::NewCharArray(int pos, int n) const
{
    if (n < 0)
        ThrowParameterError();
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    // Zero, or more than is left, means all the rest: from 2 in "abcdef", an n of 3 gives "cde",
    // while 0 or 9 gives "cdef".
    int count = n > 0 && n <= length - pos ? n : length - pos;
    char* array = new char[static_cast<size_t>(count) + 1];
    std::memcpy(array, data + pos, static_cast<size_t>(count));
    array[count] = '\0';
    return array;
}

char* String::CopyTo(char* buffer, int n, bool terminate) const
{
    if (n < 0)
        ThrowParameterError();
    // Zero means the whole text. buffer must hold count characters, and one more when terminate is
    // true.
    int count = n == 0 || n > length ? length : n;
    std::memcpy(buffer, data, static_cast<size_t>(count));
    if (terminate)
        buffer[count] = '\0';
    return buffer;
}

char* String::CopyTo(char* buffer, int n, int pos, bool terminate) const
{
    if (n < 0)
        ThrowParameterError();
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    int count = n > 0 && n <= length - pos ? n : length - pos;
    std::memcpy(buffer, data + pos, static_cast<size_t>(count));
    if (terminate)
        buffer[count] = '\0';
    return buffer;
}

// ---- Concatenation: exactly length + 1 bytes ----

namespace {

String Join(const char* a, int na, const char* b, int nb)
{
    // The operands are only read and the result has a buffer of its own, so a + a works and memcpy
    // is enough.
    String joined(na + nb);
    std::memcpy(joined.data, a, static_cast<size_t>(na));
    std::memcpy(joined.data + na, b, static_cast<size_t>(nb));
    joined.length = na + nb;
    joined.data[joined.length] = '\0';
    return joined;
}

using NumberText = std::unique_ptr<char[]>;

}  // namespace

String operator+(const String& a, const String& b)
{
    return Join(a.data, a.length, b.data, b.length);
}

String operator+(const String& a, const char* b)
{
    return Join(a.data, a.length, b, Length(b));
}

String operator+(const String& a, char b)
{
    // The character is passed as a text of length 1; it needs no terminator because Join goes by
    // counts.
    return Join(a.data, a.length, &b, 1);
}

String operator+(const String& a, int b)
{
    // Owns the array that IntToText returns, so it is freed even if Join throws.
    NumberText text(String::IntToText(b));
    return Join(a.data, a.length, text.get(), Length(text.get()));
}

String operator+(const String& a, double b)
{
    NumberText text(String::DoubleToText(b));
    return Join(a.data, a.length, text.get(), Length(text.get()));
}

String operator+(const char* a, const String& b)
{
    return Join(a, Length(a), b.data, b.length);
}

String operator+(char a, const String& b)
{
    return Join(&a, 1, b.data, b.length);
}

String operator+(int a, const String& b)
{
    NumberText text(String::IntToText(a));
    return Join(text.get(), Length(text.get()), b.data, b.length);
}

String operator+(double a, const String& b)
{
    NumberText text(String::DoubleToText(a));
    return Join(text.get(), Length(text.get()), b.data, b.length);
}

bool operator<(const String& a, const String& b)
{
    // strcmp compares bytes as unsigned values without regard to locale, and a text sorts before a
    // longer one that begins with it.
    return std::strcmp(a.data, b.data) < 0;
}

}  // namespace Tervalion
