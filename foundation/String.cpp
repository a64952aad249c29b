// String: storage, construction, the errors and the assignment families.
#include "String.h"

#include <climits>
#include <cstring>
#include <functional>

#include "FieldFormat.h"

namespace Tervalion {

// ---- Errors ----

void String::ThrowAllocationError()
{
    // The thrown value is a pointer to a literal, so it stays valid while the stack unwinds; a
    // handler must catch const char*, not std::exception.
    throw "ERROR: String can not be allocated.";
}

void String::ThrowPositionError()
{
    throw "ERROR: String position is out of range";
}

void String::ThrowParameterError()
{
    throw "ERROR: String parameter is invalid";
}

// ---- Helpers shared by all String operations ----

char* String::Allocate(long long size)
{
    // A size that the int capacity cannot hold is a buffer that cannot be had.
    if (size < 1 || size > INT_MAX)
        ThrowAllocationError();
    char* buffer = new char[static_cast<size_t>(size)];
    if (buffer == nullptr)
        ThrowAllocationError();
    return buffer;
}

// std::less orders pointers into unrelated arrays consistently, which the built-in < does not
// promise. The end of the buffer itself is already outside.
bool String::InBuffer(const char* p) const
{
    std::less<const char*> before;
    return !before(p, data) && before(p, data + capacity);
}

// With 5 available, n = 3 gives 3, while n = 0 and n = 9 both give 5.
int String::CountOf(int n, int available)
{
    // A count of 0, or more than is available, takes all of it.
    if (n < 0)
        ThrowParameterError();
    return n == 0 || n > available ? available : n;
}

// Here need counts characters without the NUL. The result is the replaced buffer, or null when the
// present one stays; the caller keeps it in an OldBuffer until the value is copied, because the
// value may lie in it. The length is left for the caller to set.
char* String::MakeRoom(long long need, Growth growth, bool keepText)
{
    long long size;
    switch (growth) {
    case Growth::ExactFit:
        // Exact fit also gives up a buffer that is too large: for 5 characters a capacity of 6
        // stays, but 10 is replaced by 6.
        if (capacity == need + 1)
            return nullptr;
        size = need + 1;
        break;
    case Growth::GrowOnly:
        if (capacity > need)
            return nullptr;
        size = need + 1;
        break;
    default:
        if (capacity > need)
            return nullptr;
        // Getting here means need >= capacity >= 1, so twice need always has room for the NUL: 1
        // gives 2 bytes, 3 gives 6.
        size = 2 * need;
        break;
    }
    // Allocation comes before any member changes, so a throw leaves the String with its old text.
    char* buffer = Allocate(size);
    char* old = data;
    if (keepText) {
        // A shrinking exact fit keeps only what fits; callers then overwrite the rest.
        long long kept = length < size ? length : size - 1;
        // The NUL is written separately because a cut text has none at that place: 10 characters
        // going into 5 bytes keep 4.
        std::memcpy(buffer, old, static_cast<size_t>(kept));
        buffer[kept] = '\0';
    } else {
        buffer[0] = '\0';
    }
    data = buffer;
    capacity = static_cast<int>(size);
    return old;
}

// Expects n >= 0, which callers check or derive. The pointer may lie in this String's text: a
// replaced buffer lives until the return, and in a kept one memmove copes with the overlap.
void String::AssignText(const char* p, int n, Growth growth)
{
    OldBuffer old{MakeRoom(n, growth, false)};
    std::memmove(data, p, static_cast<size_t>(n));
    data[n] = '\0';
    length = n;
}

// One request covers the value and its closing character. With capacity 3, "ab" and a blank need 3
// characters, so the buffer becomes 6 bytes.
void String::AssignClosed(const Value& v, char closing)
{
    int n = v.length + 1;
    OldBuffer old{MakeRoom(n, Growth::Doubling, false)};
    std::memmove(data, v.text, static_cast<size_t>(v.length));
    // Must follow the copy: the value may lie in this same buffer, and an earlier write could
    // overwrite part of it.
    data[n - 1] = closing;
    data[n] = '\0';
    length = n;
}

// ---- Values of the five kinds ----

String::Value::Value(const String& s) : text(s.data), length(s.length) {}

// Only borrows the array, which must be NUL-terminated and must outlive the Value.
String::Value::Value(const char* s) : text(s), length(static_cast<int>(std::strlen(s))) {}

// The text points into this very object, so it is valid only as long as the Value itself.
String::Value::Value(char ch) : text(single), length(1), single{ch, '\0'} {}

// The new array is owned by number and freed with the Value. A temporary Value passed to
// AssignText lives until that call has returned, so the digits are copied in time.
String::Value::Value(int n) : number(IntToText(n))
{
    text = number.get();
    length = static_cast<int>(std::strlen(text));
}

String::Value::Value(double x) : number(DoubleToText(x))
{
    text = number.get();
    length = static_cast<int>(std::strlen(text));
}

// ---- Construction ----

String::String() : data(Allocate(1)), length(0), capacity(1)
{
    data[0] = '\0';
}

String::String(int n) : data(nullptr), length(0), capacity(0)
{
    // Computed in long long so that adding 1 to INT_MAX cannot overflow; Allocate then refuses the
    // size.
    long long size = n < 0 ? 1 : static_cast<long long>(n) + 1;
    data = Allocate(size);
    capacity = static_cast<int>(size);
    data[0] = '\0';
}

// Spare room is copied too: 3 characters in a 100-byte buffer give another 100-byte buffer, though
// only the text and its NUL are copied.
String::String(const String& s) : data(Allocate(s.capacity)), length(s.length), capacity(s.capacity)
{
    std::memcpy(data, s.data, static_cast<size_t>(s.length) + 1);
}

String::String(const char* s) : data(nullptr), length(static_cast<int>(std::strlen(s))), capacity(0)
{
    data = Allocate(static_cast<long long>(length) + 1);
    capacity = length + 1;
    std::memcpy(data, s, static_cast<size_t>(length) + 1);
}

String::String(char ch) : data(Allocate(2)), length(1), capacity(2)
{
    data[0] = ch;
    data[1] = '\0';
}

String::String(char ch, int n) : data(nullptr), length(n < 0 ? 0 : n), capacity(0)
{
    data = Allocate(static_cast<long long>(length) + 1);
    capacity = length + 1;
    std::memset(data, ch, static_cast<size_t>(length));
    data[length] = '\0';
}

String::String(const std::string& s) : data(nullptr), length(0), capacity(0)
{
    // Tested before the cast to int, which could otherwise lose the true size. INT_MAX itself is
    // refused because the NUL needs one more byte.
    if (s.size() >= static_cast<size_t>(INT_MAX))
        ThrowAllocationError();
    length = static_cast<int>(s.size());
    data = Allocate(static_cast<long long>(length) + 1);
    capacity = length + 1;
    // Copies by size rather than up to a NUL, so NUL bytes inside the text are kept and counted.
    std::memcpy(data, s.data(), s.size());
    data[length] = '\0';
}

String::~String()
{
    delete[] data;
}

// ---- Storage ----

void String::Clear()
{
    length = 0;
    data[0] = '\0';
}

void String::Compact()
{
    // The guarded declaration is a scope of its own, so the larger buffer is freed as soon as this
    // statement ends.
    if (capacity > length + 1)
        OldBuffer old{MakeRoom(length, Growth::ExactFit, true)};
}

void String::SetCapacity(int n)
{
    if (n < 1)
        ThrowParameterError();
    if (n == capacity)
        return;
    // MakeRoom adds 1 for the NUL, hence n - 1. For "hello" and n = 4 it keeps "hel" in 4 bytes,
    // and the length is then cut to 3 to match.
    OldBuffer old{MakeRoom(n - 1, Growth::ExactFit, true)};
    if (length > n - 1)
        length = n - 1;
}

void String::Reserve(int n)
{
    // A negative n is always below the capacity, so MakeRoom returns without allocating.
    OldBuffer old{MakeRoom(n, Growth::GrowOnly, true)};
}

char String::GetChar(int pos) const
{
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    return data[pos];
}

void String::SetChar(char ch, int pos)
{
    // The position of the closing NUL is refused, so the terminator cannot be overwritten here.
    if (pos < 0 || pos >= length)
        ThrowPositionError();
    data[pos] = ch;
}

// ---- Whole assignment ----

String& String::operator=(const String& s)
{
    // Unlike the copy constructor, this takes over only the text, not the spare capacity of s.
    // Assigning a String to itself works and trims its spare room.
    AssignText(s.data, s.length, Growth::ExactFit);
    return *this;
}

String& String::operator=(const char* s)
{
    AssignText(Value(s), Growth::ExactFit);
    return *this;
}

String& String::operator=(char ch)
{
    AssignText(Value(ch), Growth::ExactFit);
    return *this;
}

String& String::operator=(int n)
{
    AssignText(Value(n), Growth::ExactFit);
    return *this;
}

String& String::operator=(double x)
{
    AssignText(Value(x), Growth::ExactFit);
    return *this;
}

void String::Assign(const String& s)
{
    // A buffer that is large enough is reused, which saves allocations when one String is filled
    // repeatedly.
    AssignText(s.data, s.length, Growth::GrowOnly);
}

void String::Assign(const char* s)
{
    AssignText(Value(s), Growth::GrowOnly);
}

void String::Assign(char ch)
{
    AssignText(Value(ch), Growth::GrowOnly);
}

void String::Assign(int n)
{
    AssignText(Value(n), Growth::GrowOnly);
}

void String::Assign(double x)
{
    AssignText(Value(x), Growth::GrowOnly);
}

// ---- Partial assignment ----

void String::AssignBytes(const char* p, int n)
{
    // Here n = 0 means no bytes and gives the empty text, unlike the counts of AssignFirst and
    // AssignLast.
    if (n < 0)
        ThrowParameterError();
    AssignText(p, n, Growth::GrowOnly);
}

void String::AssignFirst(const String& s, int n)
{
    AssignText(s.data, CountOf(n, s.length), Growth::GrowOnly);
}

void String::AssignFirst(const char* s, int n)
{
    AssignText(s, CountOf(n, static_cast<int>(std::strlen(s))), Growth::GrowOnly);
}

void String::AssignSubstring(const String& s, int pos, int n)
{
    if (n < 0)
        ThrowParameterError();
    if (pos < 0 || pos > s.length)
        ThrowPositionError();
    // Comparing n with the rest avoids the sum pos + n, which could overflow. For "abcdef", pos 4
    // and n 5, the rest is 2 and the result "ef"; n = 0 gives the empty text.
    int rest = s.length - pos;
    AssignText(s.data + pos, n < rest ? n : rest, Growth::GrowOnly);
}

void String::AssignSubstring(const char* s, int pos, int n)
{
    if (n < 0)
        ThrowParameterError();
    // Never reads past the array: a position beyond its end is an error and
    // the count is cut to what the array holds.
    Value v(s);
    if (pos < 0 || pos > v.length)
        ThrowPositionError();
    int rest = v.length - pos;
    AssignText(s + pos, n < rest ? n : rest, Growth::GrowOnly);
}

void String::AssignFrom(const String& s, int pos)
{
    if (pos < 0 || pos > s.length)
        ThrowPositionError();
    // A String may drop its own beginning this way, as the text then moves down within its buffer.
    AssignText(s.data + pos, s.length - pos, Growth::GrowOnly);
}

void String::AssignFrom(const char* s, int pos)
{
    Value v(s);
    if (pos < 0 || pos > v.length)
        ThrowPositionError();
    AssignText(s + pos, v.length - pos, Growth::GrowOnly);
}

void String::AssignLast(const String& s, int n)
{
    int count = CountOf(n, s.length);
    // The last 2 of "abcdef" start at 6 - 2 = 4.
    AssignText(s.data + s.length - count, count, Growth::GrowOnly);
}

void String::AssignLast(const char* s, int n)
{
    int available = static_cast<int>(std::strlen(s));
    int count = CountOf(n, available);
    AssignText(s + available - count, count, Growth::GrowOnly);
}

// ---- Word and separator forms ----

void String::AssignWord(const String& s) { AssignClosed(Value(s), ' '); }
void String::AssignWord(const char* s) { AssignClosed(Value(s), ' '); }
void String::AssignWord(char ch) { AssignClosed(Value(ch), ' '); }
void String::AssignWord(int n) { AssignClosed(Value(n), ' '); }
void String::AssignWord(double x) { AssignClosed(Value(x), ' '); }

// The value is wrapped even when it is this String: Value holds its pointer and length from before
// the change.
void String::AssignWithSeparator(const String& s, char sep) { AssignClosed(Value(s), sep); }
void String::AssignWithSeparator(const char* s, char sep) { AssignClosed(Value(s), sep); }
void String::AssignWithSeparator(char ch, char sep) { AssignClosed(Value(ch), sep); }
void String::AssignWithSeparator(int n, char sep) { AssignClosed(Value(n), sep); }
void String::AssignWithSeparator(double x, char sep) { AssignClosed(Value(x), sep); }

// ---- Filling to a width ----

void String::PadTo(int width, bool atFront)
{
    // A negative width ends here too, so the gap below is always positive.
    if (length >= width)
        return;
    int gap = width - length;
    OldBuffer old{MakeRoom(width, Growth::GrowOnly, true)};
    if (atFront) {
        // The text moves before the blanks are written, or they would overwrite it. "ab" at width
        // 5 moves to positions 3 and 4, and blanks fill 0 to 2.
        std::memmove(data + gap, data, static_cast<size_t>(length));
        std::memset(data, ' ', static_cast<size_t>(gap));
    } else {
        std::memset(data + length, ' ', static_cast<size_t>(gap));
    }
    length = width;
    data[length] = '\0';
}

}  // namespace Tervalion
