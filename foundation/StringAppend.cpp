// String: appending values, parts of values, closed values (newline, blank
// or separator). All of them grow by doubling, AppendExact by exact fit.
#include <cstring>

#include "String.h"

namespace Tervalion {

// The sum is formed in long long, so a text too long for int reaches Allocate and is refused there
// instead of overflowing. The pointer may lie in this String's own text, since a replaced buffer
// is freed only on return.
void String::AppendText(const char* p, int n, Growth growth)
{
    long long need = static_cast<long long>(length) + n;
    OldBuffer old{MakeRoom(need, growth, true)};
    std::memmove(data + length, p, static_cast<size_t>(n));
    length = static_cast<int>(need);
    // The copy began on the old NUL, so the text has no terminator until this line.
    data[length] = '\0';
}

// Asks for room once for both the value and its closing character, so at most one buffer is
// replaced. Appending "xyz" and ';' to "ab" needs 6: the value goes to 2 to 4, ';' to 5 and the
// NUL to 6.
void String::AppendClosed(const Value& v, char closing)
{
    long long need = static_cast<long long>(length) + v.length + 1;
    OldBuffer old{MakeRoom(need, Growth::Doubling, true)};
    std::memmove(data + length, v.text, static_cast<size_t>(v.length));
    length = static_cast<int>(need);
    data[length - 1] = closing;
    data[length] = '\0';
}

// Spare capacity is given up even when s is empty. Each append of a non-empty value allocates
// afresh, so long runs of appends are cheaper with Append.
void String::AppendExact(const String& s) { AppendText(s.data, s.length, Growth::ExactFit); }
void String::AppendExact(const char* s) { AppendText(Value(s), Growth::ExactFit); }
void String::AppendExact(char ch) { AppendText(Value(ch), Growth::ExactFit); }
void String::AppendExact(int n) { AppendText(Value(n), Growth::ExactFit); }
void String::AppendExact(double x) { AppendText(Value(x), Growth::ExactFit); }

String& String::operator+=(const String& s) { Append(s); return *this; }
String& String::operator+=(const char* s) { Append(s); return *this; }
String& String::operator+=(char ch) { Append(ch); return *this; }
// Appends the decimal digits, not a character with that code: 65 adds "65".
String& String::operator+=(int n) { Append(n); return *this; }
String& String::operator+=(double x) { Append(x); return *this; }

void String::Append(const String& s) { AppendText(s.data, s.length, Growth::Doubling); }
void String::Append(const char* s) { AppendText(Value(s), Growth::Doubling); }
// Single characters appended to a new String take its capacity from 1 to 2, 4 and 8, so most
// appends in a long run copy no old text.
void String::Append(char ch) { AppendText(Value(ch), Growth::Doubling); }
void String::Append(int n) { AppendText(Value(n), Growth::Doubling); }
void String::Append(double x) { AppendText(Value(x), Growth::Doubling); }

void String::AppendFirst(const String& s, int n)
{
    AppendText(s.data, CountOf(n, s.length), Growth::Doubling);
}

void String::AppendFirst(const char* s, int n)
{
    AppendText(s, CountOf(n, static_cast<int>(std::strlen(s))), Growth::Doubling);
}

void String::AppendSubstring(const String& s, int pos, int n)
{
    if (n < 0)
        ThrowParameterError();
    // The end position is refused, so an empty s always gives a position error.
    if (pos < 0 || pos >= s.length)
        ThrowPositionError();
    // A count of 0 takes the rest, unlike in AssignSubstring: "abcdef" with pos 2 and n 0 appends
    // "cdef".
    AppendText(s.data + pos, CountOf(n, s.length - pos), Growth::Doubling);
}

void String::AppendSubstring(const char* s, int pos, int n)
{
    if (n < 0)
        ThrowParameterError();
    Value v(s);
    // Unlike the String form, the position of the closing NUL is accepted.
    if (pos < 0 || pos > v.length)
        ThrowPositionError();
    // At the closing NUL nothing is available, so CountOf gives 0 for every n and the text stays
    // as it was.
    AppendText(s + pos, CountOf(n, v.length - pos), Growth::Doubling);
}

void String::AppendLine()
{
    // An empty value has length 0, so AppendClosed adds the newline alone.
    Value v("");
    AppendClosed(v, '\n');
}

void String::AppendLine(const String& s) { AppendClosed(Value(s), '\n'); }
void String::AppendLine(const char* s) { AppendClosed(Value(s), '\n'); }
void String::AppendLine(char ch) { AppendClosed(Value(ch), '\n'); }
void String::AppendLine(int n) { AppendClosed(Value(n), '\n'); }
void String::AppendLine(double x) { AppendClosed(Value(x), '\n'); }

void String::AppendWord(const String& s) { AppendClosed(Value(s), ' '); }
void String::AppendWord(const char* s) { AppendClosed(Value(s), ' '); }
void String::AppendWord(char ch) { AppendClosed(Value(ch), ' '); }
void String::AppendWord(int n) { AppendClosed(Value(n), ' '); }
void String::AppendWord(double x) { AppendClosed(Value(x), ' '); }

// The separator is added after every value, the last of a list included; a caller that does not
// want it there must remove it.
void String::AppendWithSeparator(const String& s, char sep) { AppendClosed(Value(s), sep); }
void String::AppendWithSeparator(const char* s, char sep) { AppendClosed(Value(s), sep); }
void String::AppendWithSeparator(char ch, char sep) { AppendClosed(Value(ch), sep); }
void String::AppendWithSeparator(int n, char sep) { AppendClosed(Value(n), sep); }
void String::AppendWithSeparator(double x, char sep) { AppendClosed(Value(x), sep); }

}  // namespace Tervalion
