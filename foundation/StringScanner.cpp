/*
 * Walks a cursor through the text of a String and hands out words, fields, lines or wrapped
 * pieces. A String is only borrowed: it must outlive its use here and keep its buffer, since the
 * cursor points into it; a C string is copied and owned. Methods that fill a String find the end
 * of their piece first, then TakeUpTo copies it through Fill and moves the cursor there. Words and
 * fields then step over one ending character. At the end of the text these methods clear the
 * output and return false, which tells the end from an empty piece.
 */
#include "StringScanner.h"

#include <cstring>
#include <new>

namespace Tervalion {

namespace {

// The six white-space characters of the POSIX locale; a character with the
// top bit set is never one.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text of a scanner that has none.
const String& EmptyText()
{
    // Built on first use, so a scanner created during static initialization finds it ready.
    static const String empty;
    return empty;
}

}  // namespace

// cursor is set from text, so the class has to declare text before cursor; members are initialized
// in order of declaration.
StringScanner::StringScanner() : owned(nullptr), text(&EmptyText()), cursor(text->data) {}

// Inside the parentheses text means the parameter, which hides the member.
StringScanner::StringScanner(const String& text) : owned(nullptr), text(&text), cursor(text.data) {}

StringScanner::StringScanner(const char* value)
    : owned(new String(value)), text(owned), cursor(owned->data)
{
}

StringScanner::~StringScanner()
{
    delete owned;
}

void StringScanner::SetText(const String& value)
{
    // Only the address is kept. A copy made by the constructor stays allocated until the
    // destructor.
    text = &value;
    cursor = value.data;
}

void StringScanner::Rewind()
{
    cursor = text->data;
}

bool StringScanner::MoveBack(int n)
{
    if (n < 0)
        n = 0;
    // Going too far back stops at the start and returns false; a negative n counts as zero.
    if (n > Index()) {
        cursor = Start();
        return false;
    }
    cursor -= n;
    return true;
}

bool StringScanner::MoveForward(int n)
{
    if (n < 0)
        n = 0;
    const long long target = static_cast<long long>(Index()) + n;
    // Reaching the end counts as failure: from the start of "abc", 2 gives true, while 3 moves to
    // the end and gives false.
    if (target < text->length) {
        cursor = Start() + target;
        return true;
    }
    cursor = End();
    return false;
}

bool StringScanner::SetPosition(int pos)
{
    if (pos < 0 || pos >= text->length)
        return false;
    cursor = Start() + pos;
    return true;
}

bool StringScanner::SkipTo(char ch)
{
    // Stops on ch without consuming it; if ch does not occur, the cursor is left at the end.
    while (*cursor != '\0' && *cursor != ch)
        ++cursor;
    return *cursor != '\0';
}

bool StringScanner::SkipBlanks()
{
    while (IsBlank(*cursor))
        ++cursor;
    return *cursor != '\0';
}

int StringScanner::NextChar()
{
    if (*cursor == '\0')
        return 0;
    // signed char gives the same result whether or not plain char is signed: the byte 0xE9 returns
    // -23. Zero is kept for the end.
    return static_cast<signed char>(*cursor++);
}

bool StringScanner::NextNonBlank(char& ch)
{
    SkipBlanks();
    ch = *cursor;
    if (ch == '\0')
        return false;
    ++cursor;
    return true;
}

bool StringScanner::NextWord(String& out)
{
    SkipBlanks();
    if (!TakeUpTo(out, WordEnd()))
        return false;
    // One blank goes with the word, so after "name" in "name\nrest", NextLine yields "rest" and
    // not an empty line.
    StepOverEnding();
    return true;
}

std::string StringScanner::NextWord()
{
    SkipBlanks();
    const char* end = WordEnd();
    std::string word(cursor, end);
    cursor = end;
    StepOverEnding();
    return word;
}

bool StringScanner::SkipWords(int n)
{
    // A negative n skips to the end of the text and returns false.
    for (int i = 0; n < 0 || i < n; ++i) {
        if (!SkipBlanks())
            return false;
        cursor = WordEnd();
    }
    return true;
}

void StringScanner::UnreadWord()
{
    // In "ab cd ef" with the cursor at 6, it backs over the blank to 4, on through the word to the
    // blank at 2, and steps forward to 3, the start of "cd".
    const char* start = Start();
    if (cursor > start)
        --cursor;
    while (cursor > start && IsBlank(*cursor))
        --cursor;
    while (cursor > start && !IsBlank(*cursor))
        --cursor;
    if (IsBlank(*cursor))
        ++cursor;
}

bool StringScanner::NextField(String& out, char delim)
{
    const char* end = cursor;
    while (*end != '\0' && *end != delim)
        ++end;
    // "a,,b" gives "a", an empty field and "b"; a delimiter at the very end adds no further field.
    if (!TakeUpTo(out, end))
        return false;
    StepOverEnding();
    return true;
}

bool StringScanner::SkipFields(char delim, int n)
{
    for (int i = 0; n < 0 || i < n; ++i) {
        if (!SkipTo(delim))
            return false;
        ++cursor;
    }
    return true;
}

void StringScanner::UnreadField(char delim)
{
    // In "a,b,c" with the cursor at 4, the delimiter at 3 is passed first; otherwise the search
    // would stop there at once. It then stops at 1 and steps to 2.
    const char* start = Start();
    if (cursor > start)
        --cursor;
    if (cursor > start && *cursor == delim)
        --cursor;
    while (cursor > start && *cursor != delim)
        --cursor;
    if (*cursor == delim)
        ++cursor;
}

bool StringScanner::NextChars(String& out, int n)
{
    const char* end = cursor;
    for (int i = 0; i < n && *end != '\0'; ++i)
        ++end;
    return TakeUpTo(out, end);
}

bool StringScanner::NextLine(String& out)
{
    return NextField(out, '\n');
}

bool StringScanner::SkipLines(int n)
{
    return SkipFields('\n', n);
}

void StringScanner::GetConsumed(String& out)
{
    Fill(out, Start(), Index());
}

bool StringScanner::TakeRest(String& out)
{
    return TakeUpTo(out, cursor + std::strlen(cursor));
}

std::string StringScanner::TakeRest()
{
    std::string rest(cursor);
    cursor += rest.size();
    return rest;
}

bool StringScanner::NextWrappedLine(String& out, int width)
{
    // At least one character per piece, so repeated calls reach the end.
    if (width < 1)
        width = 1;
    const char* p = cursor;
    int end = -1;   // the length of the piece, once known
    // With width 5, "the cat sat" gives "the ", "cat " and "sat". No character is dropped, so the
    // pieces joined make up the text again.
    for (int k = 0; end < 0; ++k) {
        if (p[k] == '\0') {
            end = k;                    // the text ends within the width
        } else if (p[k] == '\n') {
            end = k + 1;                // the newline belongs to the piece
        } else if (k == width) {
            if (IsBlank(p[k])) {
                // The piece takes the blanks that follow, newlines included.
                end = k;
                while (IsBlank(p[end]))
                    ++end;
            } else {
                // Break after the last blank before the width; offset 0 is
                // not looked at, so a leading blank never makes a piece alone.
                end = width;
                for (int j = width - 1; j >= 1; --j) {
                    if (IsBlank(p[j])) {
                        end = j + 1;
                        break;
                    }
                }
            }
        }
    }
    return TakeUpTo(out, p + end);
}

bool StringScanner::IsAt(const String& value) const
{
    return IsAt(value.data);
}

bool StringScanner::IsAt(const char* value) const
{
    const std::size_t n = std::strlen(value);
    return n > 0 && std::strncmp(cursor, value, n) == 0;
}

bool StringScanner::SeekTo(const String& value)
{
    return SeekTo(value.data);
}

bool StringScanner::SeekTo(const char* value)
{
    if (*value == '\0')
        return false;
    // Searches from the start, not from the cursor, so a repeated call finds the same place. On
    // failure the cursor stays.
    const char* found = std::strstr(Start(), value);
    if (found == nullptr)
        return false;
    cursor = found;
    return true;
}

bool StringScanner::SeekTo(char ch)
{
    if (ch == '\0')
        return false;
    const char* found = std::strchr(Start(), ch);
    if (found == nullptr)
        return false;
    cursor = found;
    return true;
}

const char* StringScanner::Start() const
{
    return text->data;
}

const char* StringScanner::End() const
{
    return text->data + text->length;
}

int StringScanner::Index() const
{
    return static_cast<int>(cursor - text->data);
}

const char* StringScanner::WordEnd() const
{
    const char* end = cursor;
    while (*end != '\0' && !IsBlank(*end))
        ++end;
    return end;
}

void StringScanner::StepOverEnding()
{
    if (*cursor != '\0')
        ++cursor;
}

bool StringScanner::TakeUpTo(String& out, const char* end)
{
    if (*cursor == '\0') {
        out.Clear();
        return false;
    }
    // Copied before the cursor moves, so if Fill throws, the piece can still be read.
    Fill(out, cursor, static_cast<int>(end - cursor));
    cursor = end;
    return true;
}

void StringScanner::Fill(String& out, const char* piece, int n)
{
    // The terminator needs a place too: with n at 8, a capacity of 8 is too small and becomes 16.
    if (out.capacity <= n) {
        const long long size = 2LL * n;
        // The nothrow form lets a failed allocation end in String's own error, with out still
        // unchanged.
        char* buffer = size > 0x7fffffff ? nullptr : new (std::nothrow) char[size];
        if (buffer == nullptr)
            String::ThrowAllocationError();
        // The piece may lie in out's old buffer: copy before freeing it.
        std::memcpy(buffer, piece, static_cast<std::size_t>(n));
        delete[] out.data;
        out.data = buffer;
        out.capacity = static_cast<int>(size);
    } else {
        std::memmove(out.data, piece, static_cast<std::size_t>(n));
    }
    out.data[n] = '\0';
    out.length = n;
}

}  // namespace Tervalion
