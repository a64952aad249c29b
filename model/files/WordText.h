// Reading the words of ACE, PHD and .poly lines in place: keyword tests and
// the numbers of the files. A word ends at a blank (space, tab, newline,
// vertical tab, form feed, carriage return) or at the end of the text; the
// texts are NUL-terminated, as String keeps them.
//
// Numbers never fail: a word that is not a number reads as its leading
// number, 0 when it has none, and integers are held at the limits of an int
// instead of wrapping. The number readers are inline: the loader calls them
// for every word of millions of .poly lines.
#pragma once

#include <climits>
#include <cstdint>

#include "String.h"

namespace Tervalion {
namespace WordText {

inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Per byte value: 1 for a blank, 2 for the NUL that ends the text, else 0;
// so each character of a word costs one look-up.
struct CharClasses {
    unsigned char of[256];
    constexpr CharClasses() : of()
    {
        for (int c = '\t'; c <= '\r'; ++c)
            of[c] = 1;
        of[static_cast<unsigned char>(' ')] = 1;
        of[0] = 2;
    }
};
inline constexpr CharClasses charClasses;

inline unsigned char ClassOf(char c)
{
    return charClasses.of[static_cast<unsigned char>(c)];
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first non-blank character from p on (the terminating NUL when none).
inline const char* SkipBlanks(const char* p)
{
    while (ClassOf(*p) == 1)
        ++p;
    return p;
}

// The first blank or the end from p on.
inline const char* WordEnd(const char* p)
{
    while (ClassOf(*p) == 0)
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

// Whether line is a DS line of an ACE file (its first word DS). name then
// points at the word after the first word "PHD_FILE:", which names the
// read's PHD file, or is null when the line names none. Whatever stands
// between (CHROMAT_FILE:, TEMPLATE: ...) does not count.
bool IsDsLine(const char* line, const char*& name);

// The base-10 integer at the start of p (an optional sign, then digits),
// held at the limits of an int; 0 when p starts with no digit. found tells
// whether there were digits; end, when given, receives the first character
// not read.
inline int LeadingInt(const char* p, bool& found, const char** end = nullptr)
{
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    found = IsDigit(*p);
    // Eighteen digits fit 64 bits; a longer run is beyond every int anyway
    // (its value, wrapped past 64 bits, is dropped).
    const std::uint64_t limit = static_cast<std::uint64_t>(INT_MAX) + 1;
    const char* first = p;
    std::uint64_t value = 0;
    for (; IsDigit(*p); ++p)
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (p - first > 18 || value > limit)
        value = limit;
    if (end != nullptr)
        *end = p;
    if (negative)
        return value >= limit ? INT_MIN : -static_cast<int>(value);
    return value >= limit ? INT_MAX : static_cast<int>(value);
}

inline int LeadingInt(const char* p)
{
    bool found;
    return LeadingInt(p, found);
}

// value - 1 without wrapping below the smallest int (a 1-based position made 0-based).
inline int MinusOne(int value)
{
    return value == INT_MIN ? value : value - 1;
}

// strtod at p; end, when given, receives the first character not read.
double StrtodAt(const char* p, const char** end);

// The powers of ten that a double holds exactly.
inline constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int maxExactPowerOfTen = 22;

// The floating-point number at the start of p as strtod reads it (0.0 when
// there is none); end, when given, receives the first character not read.
//
// Plain decimals, the form the files use, are read without strtod: [sign]
// digits [. digits] with no exponent, at most 19 significant digits whose
// value a double holds exactly, and at most 22 decimals. Then mantissa /
// 10^decimals is one correctly rounded division of exact values, which is
// what strtod returns. Every other form (exponents, hexadecimal, inf, nan,
// long digit runs) goes to strtod.
inline double LeadingDouble(const char* p, const char** end = nullptr)
{
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (*q == '0' && (q[1] == 'x' || q[1] == 'X'))
        return StrtodAt(p, end);
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool any = false;
    for (; IsDigit(*q); ++q) {
        any = true;
        if (mantissa == 0 && *q == '0')
            continue;   // leading zeros carry nothing
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
        if (++digits > 19)
            return StrtodAt(p, end);
    }
    if (*q == '.') {
        for (++q; IsDigit(*q); ++q) {
            any = true;
            if (++decimals > maxExactPowerOfTen)
                return StrtodAt(p, end);
            if (mantissa == 0 && *q == '0')
                continue;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
            if (++digits > 19)
                return StrtodAt(p, end);
        }
    }
    if (!any) {
        if (*q == 'i' || *q == 'I' || *q == 'n' || *q == 'N')
            return StrtodAt(p, end);
        if (end != nullptr)
            *end = p;
        return 0.0;
    }
    if (*q == 'e' || *q == 'E' || mantissa > (std::uint64_t(1) << 53))
        return StrtodAt(p, end);
    if (end != nullptr)
        *end = q;
    // Below 2^53 the signed conversion is exact; whole numbers need no division.
    double value = static_cast<double>(static_cast<std::int64_t>(mantissa));
    if (decimals > 0)
        value /= exactPowersOfTen[decimals];
    return negative ? -value : value;
}

// A cursor over the words of a NUL-terminated text, read in place: a word
// is handed out as a pointer to its first character, and the number readers
// stop at its end by themselves.
class WordCursor {
public:
    explicit WordCursor(const char* text) : cursor(text) {}

    // The next word, the cursor past it; null when no word is left.
    const char* Next()
    {
        cursor = SkipBlanks(cursor);
        if (*cursor == '\0')
            return nullptr;
        const char* word = cursor;
        cursor = WordEnd(cursor);
        return word;
    }
    // Passes over n words; false when fewer were left.
    bool Skip(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (Next() == nullptr)
                return false;
        }
        return true;
    }
    // The next word read as a number, the cursor past the word; false (and
    // 0) when no word is left.
    bool NextInt(int& value)
    {
        return NextNumber(value, [](const char* p, const char** end) {
            bool found;
            return LeadingInt(p, found, end);
        });
    }
    bool NextDouble(double& value)
    {
        return NextNumber(value, [](const char* p, const char** end) {
            // Most words are short whole numbers: read those here, the rest
            // (and any word too long to be exact here) as LeadingDouble does.
            const char* q = p;
            std::uint64_t whole = 0;
            while (IsDigit(*q))
                whole = whole * 10 + static_cast<std::uint64_t>(*q++ - '0');
            if (q != p && q - p <= 15 && ClassOf(*q) != 0) {
                *end = q;
                return static_cast<double>(static_cast<std::int64_t>(whole));
            }
            return LeadingDouble(p, end);
        });
    }

private:
    // Reads the number where the word starts and goes on from where the
    // number ends, so the word is walked once.
    template <class T, class Read>
    bool NextNumber(T& value, Read read)
    {
        cursor = SkipBlanks(cursor);
        if (*cursor == '\0') {
            value = 0;
            return false;
        }
        const char* end = cursor;
        value = read(cursor, &end);
        cursor = WordEnd(end);
        return true;
    }

    const char* cursor;
};

}  // namespace WordText
}  // namespace Tervalion
