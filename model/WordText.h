// Reading the words of ACE, PHD and .poly lines in place: keyword tests and
// the numbers of the files. A word ends at a blank (space, tab, newline,
// vertical tab, form feed, carriage return) or at the end of the text; the
// texts are NUL-terminated, as String keeps them.
//
// Numbers never fail: a word that is not a number reads as its leading
// number, 0 when it has none, and integers are held at the limits of an int
// instead of wrapping.
#pragma once

#include "String.h"

namespace Tervalion {
namespace WordText {

inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first non-blank character from p on (the terminating NUL when none).
inline const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// The first blank or the end from p on.
inline const char* WordEnd(const char* p)
{
    while (*p != '\0' && !IsBlank(*p))
        ++p;
    return p;
}

// Whether the word at p (no blank before it) is exactly word.
bool WordIs(const char* p, const char* word);

// Whether the first word of the line is exactly word.
inline bool FirstWordIs(const String& line, const char* word)
{
    return WordIs(SkipBlanks(line.data), word);
}

// The base-10 integer at the start of p (an optional sign, then digits),
// held at the limits of an int; 0 when p starts with no digit. found tells
// whether there were digits.
int LeadingInt(const char* p, bool& found);
inline int LeadingInt(const char* p)
{
    bool found;
    return LeadingInt(p, found);
}

// value - 1 without wrapping below the smallest int (a 1-based position made 0-based).
inline int MinusOne(int value)
{
    return value == -2147483647 - 1 ? value : value - 1;
}

// The floating-point number at the start of p as strtod reads it (0.0 when
// there is none). Plain decimals, the form the files use, are read without
// strtod and give the same correctly rounded value.
double LeadingDouble(const char* p);

}  // namespace WordText
}  // namespace Tervalion
