// String: in-place editing, hexadecimal text, and stream input and output.
// Where an edit lengthens the text, the buffer grows by doubling.
#include <cctype>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

#include "String.h"

namespace Tervalion {

namespace {

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A position from 0 to the length; tested before a number's text is made.
void CheckTailPosition(int pos, int length)
{
    if (pos < 0 || pos > length)
        String::ThrowPositionError();
}

// A position of a character of the text.
void CheckInnerPosition(int pos, int length)
{
    if (pos < 0 || pos >= length)
        String::ThrowPositionError();
}

}  // namespace

// ---- Overwriting, replacing the tail, inserting ----

void String::OverwriteText(const char* p, int n, int pos)
{
    // On an empty String no position passes, so overwriting one throws.
    CheckInnerPosition(pos, length);
    long long end = static_cast<long long>(pos) + n;
    // Room is made only when the new text runs past the old end. old stays in scope through the
    // copy, since p may point into this String's own text.
    OldBuffer old{end > length ? MakeRoom(end, Growth::Doubling, true) : nullptr};
    // Source and target can overlap, so this is memmove: on "abcdef", s.Overwrite(s, 1, 3) gives
    // "aabcef".
    std::memmove(data + pos, p, static_cast<size_t>(n));
    // Text beyond the overwritten part stays: "XY" at 2 in "abcdef" gives "abXYef", while at 5 it
    // gives "abcdeXY" and the length grows to 7.
    if (end > length) {
        length = static_cast<int>(end);
        data[length] = '\0';
    }
}

void String::Overwrite(const String& s, int pos) { OverwriteText(s.data, s.length, pos); }
void String::Overwrite(const char* s, int pos) { OverwriteText(Value(s), pos); }
void String::Overwrite(char ch, int pos) { OverwriteText(Value(ch), pos); }

// The counted forms test the position first, then the count.

void String::Overwrite(const String& s, int pos, int n)
{
    CheckInnerPosition(pos, length);
    // Zero passes and changes nothing; a count beyond the value's length is cut to that length
    // below.
    if (n < 0)
        ThrowParameterError();
    OverwriteText(s.data, n < s.length ? n : s.length, pos);
}

void String::Overwrite(const char* s, int pos, int n)
{
    CheckInnerPosition(pos, length);
    if (n < 0)
        ThrowParameterError();
    // Made after both tests, so a bad position or count throws before s is looked at.
    Value v(s);
    OverwriteText(v.text, n < v.length ? n : v.length, pos);
}

void String::ReplaceText(const char* p, int n, int pos)
{
    // Callers have tested pos. What stood from pos on is given up: "abcdef" with "XY" at 2 becomes
    // "abXY", and a pos equal to the length appends.
    long long need = static_cast<long long>(pos) + n;
    OldBuffer old{MakeRoom(need, Growth::Doubling, true)};
    // p can be this String's own data, as in s.ReplaceFrom(s, 2), which turns "abcd" into
    // "ababcd"; hence memmove, with the terminator stored after it.
    std::memmove(data + pos, p, static_cast<size_t>(n));
    length = static_cast<int>(need);
    data[length] = '\0';
}

void String::ReplaceFrom(const String& s, int pos)
{
    CheckTailPosition(pos, length);
    ReplaceText(s.data, s.length, pos);
}

void String::ReplaceFrom(const char* s, int pos)
{
    CheckTailPosition(pos, length);
    ReplaceText(Value(s), pos);
}

void String::ReplaceFrom(char ch, int pos)
{
    CheckTailPosition(pos, length);
    ReplaceText(Value(ch), pos);
}

void String::ReplaceFrom(int n, int pos)
{
    CheckTailPosition(pos, length);
    ReplaceText(Value(n), pos);
}

void String::ReplaceFrom(double x, int pos)
{
    CheckTailPosition(pos, length);
    ReplaceText(Value(x), pos);
}

void String::InsertText(const char* p, int n, int pos)
{
    if (pos < 0 || pos > length)
        ThrowPositionError();
    if (InBuffer(p)) {
        // The text moves under the value: insert a copy of it.
        String copy(0);
        copy.AssignBytes(p, n);
        // The copy has a buffer of its own, so this call passes the test above and the recursion
        // is one level deep.
        return InsertText(copy.data, n, pos);
    }
    long long need = static_cast<long long>(length) + n;
    OldBuffer old{MakeRoom(need, Growth::Doubling, true)};
    // The tail moves together with its terminator, hence the + 1 and no later store of one. For
    // "XY" at 1 in "abcd", four bytes go from 1 to 3, which gives "aXYbcd".
    std::memmove(data + pos + n, data + pos, static_cast<size_t>(length - pos) + 1);
    std::memcpy(data + pos, p, static_cast<size_t>(n));
    length = static_cast<int>(need);
}

void String::Insert(const String& s, int pos) { InsertText(s.data, s.length, pos); }
void String::Insert(const char* s, int pos) { InsertText(Value(s), pos); }
void String::Insert(char ch, int pos) { InsertText(Value(ch), pos); }
void String::Prepend(const String& s) { InsertText(s.data, s.length, 0); }
void String::Prepend(const char* s) { InsertText(Value(s), 0); }
void String::Prepend(char ch) { InsertText(Value(ch), 0); }

// ---- Removing characters ----

void String::DeleteChar(int pos)
{
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    std::memmove(data + pos, data + pos + 1, static_cast<size_t>(length - pos));
    --length;
}

void String::Erase(int pos, int n)
{
    // The count is tested before the position here, the reverse of the counted Overwrite forms.
    if (n < 0)
        ThrowParameterError();
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    // Comparing n with length - pos avoids the sum pos + n, which could overflow. On "abcdef",
    // Erase(4, 10) removes two characters and leaves "abcd".
    int count = n < length - pos ? n : length - pos;
    std::memmove(data + pos, data + pos + count, static_cast<size_t>(length - pos - count) + 1);
    length -= count;
}

void String::DropFirst(int n)
{
    if (n < 0)
        ThrowParameterError();
    // Unlike Erase, this accepts an empty String and leaves it empty.
    int count = n < length ? n : length;
    std::memmove(data, data + count, static_cast<size_t>(length - count) + 1);
    length -= count;
}

void String::DropLast(int n)
{
    if (n < 0)
        ThrowParameterError();
    length -= n < length ? n : length;
    data[length] = '\0';
}

void String::Truncate(int pos)
{
    // pos has to name an existing character, so the full length is refused rather than taken as no
    // change.
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    length = pos;
    data[length] = '\0';
}

// ---- Characters ----

void String::ToUpper()
{
    // The cast matters: toupper is undefined for a negative value other than EOF. The result
    // follows the current C locale.
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(data[i])));
}

void String::ToLower()
{
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
}

void String::TrimLeft()
{
    int count = 0;
    while (count < length && IsBlank(data[count]))
        ++count;
    // One move removes all the leading blanks together; a text of nothing but blanks ends up
    // empty.
    if (count > 0)
        DropFirst(count);
}

void String::TrimRight()
{
    int end = length;
    while (end > 0 && IsBlank(data[end - 1]))
        --end;
    length = end;
    data[length] = '\0';
}

void String::Trim()
{
    TrimLeft();
    TrimRight();
}

void String::Fill(char ch)
{
    std::memset(data, ch, static_cast<size_t>(length));
}

void String::AssignRepeated(char ch, int n)
{
    if (n < 0)
        ThrowParameterError();
    // The old text is not needed, so MakeRoom gets false where the editing methods pass true.
    OldBuffer old{MakeRoom(n, Growth::Doubling, false)};
    std::memset(data, ch, static_cast<size_t>(n));
    length = n;
    data[length] = '\0';
}

void String::Reverse()
{
    // An odd middle character stays in place; with an empty text j starts at -1 and the loop does
    // not run.
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        char c = data[i];
        data[i] = data[j];
        data[j] = c;
    }
}

bool String::EndsWithNewline() const
{
    return length > 0 && data[length - 1] == '\n';
}

// ---- Hexadecimal text ----

void String::AssignHex(int value, int minDigits, bool withPrefix)
{
    if (minDigits <= 0)
        minDigits = 1;
    // The digits that the value needs, from the least significant end (at
    // most eight); leading zeros make up the rest of minDigits. The size is
    // known before anything is produced, so a count too large for a buffer
    // fails at once.
    char needed[8];
    int count = 0;
    // The test comes last so that zero still yields one digit. For 26, needed receives 'A' and
    // then '1'.
    do {
        needed[count++] = "0123456789ABCDEF"[value & 15];
        value /= 16;
    } while (value != 0);
    // With 26, a minDigits of 4 and the prefix, digits is 4 and total 6: two zeros go ahead of
    // "1A" and the text is "0x001A".
    long long digits = count > minDigits ? count : minDigits;
    long long total = digits + (withPrefix ? 2 : 0);
    OldBuffer old{MakeRoom(total, Growth::Doubling, false)};
    char* out = data;
    if (withPrefix) {
        *out++ = '0';
        *out++ = 'x';
    }
    std::memset(out, '0', static_cast<size_t>(digits - count));
    out += digits - count;
    while (count > 0)
        *out++ = needed[--count];
    length = static_cast<int>(total);
    data[length] = '\0';
}

int String::GetHexValue() const
{
    // Only a lower-case x makes a prefix: in "0X1F" the leading 0 is read as a digit and the X
    // ends the number, giving 0.
    int i = length >= 2 && data[0] == '0' && data[1] == 'x' ? 2 : 0;
    unsigned int result = 0;  // more than eight digits keep the low 32 bits
    for (; i < length; ++i) {
        int c = std::toupper(static_cast<unsigned char>(data[i]));
        unsigned int digit;
        // Reading ends at the first other character, so "1Fg" gives 31, and a text that starts
        // with a blank or a sign gives 0.
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned int>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned int>(c - 'A' + 10);
        else
            break;
        result = result * 16 + digit;
    }
    return static_cast<int>(result);
}

// ---- Streams ----

std::istream& ReadStringLine(std::istream& in, String& s)
{
    // s needs a buffer of at least one byte. At the top of each round count is below capacity,
    // which leaves a place for the next character or the terminator.
    int count = 0;
    char c;
    // The newline is taken from the stream but not stored. A last line without one is stored as
    // well, but the failed get has set failbit, so the stream then tests false.
    while (in.get(c) && c != '\n') {
        s.data[count++] = c;
        if (count < s.capacity)
            continue;
        // The buffer is full: go on in one of twice the count.
        char* bigger = nullptr;
        try {
            // capacity is an int, so twice the count has to fit in one.
            if (count > INT_MAX / 2)
                String::ThrowAllocationError();
            bigger = new char[2 * static_cast<size_t>(count)];
        } catch (...) {
            // Keep what was read, as far as the old buffer holds it.
            s.length = count - 1;
            s.data[s.length] = '\0';
            throw;
        }
        std::memcpy(bigger, s.data, static_cast<size_t>(count));
        delete[] s.data;
        s.data = bigger;
        s.capacity = 2 * count;
    }
    s.data[count] = '\0';
    s.length = count;
    return in;
}

std::ostream& operator<<(std::ostream& out, const String& s)
{
    // Written as a C string: output stops at the first NUL, and the stream's width and fill apply.
    return out << s.data;
}

}  // namespace Tervalion
