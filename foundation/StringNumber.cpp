// String: number text (IntToText, DoubleToText), the number test and the
// formatted assignment and append, which lay values out by a FieldFormat.
#include <cctype>
#include <cmath>
#include <cstring>

#include "FieldFormat.h"
#include "String.h"

namespace Tervalion {

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Moves p over a run of digits; true when there was at least one.
bool SkipDigits(const char*& p)
{
    const char* start = p;
    while (IsDigit(*p))
        ++p;
    return p != start;
}

// The 15 significant digits of a positive finite x and its decimal exponent,
// computed in the 80-bit extended format so that the texts are the same on
// every build. digits receives at least one digit, the first never '0', with
// trailing zeros dropped; returns their number.
int SignificantDigits(long double x, char* digits, int& exponent)
{
    int e = 0;
    long double m = x;
    // Each step divides x itself by a larger power of ten instead of dividing m again, so rounding
    // errors do not pile up. For 1234.5, p ends at 1000, e at 3 and m at 1.2345.
    if (x >= 10) {
        long double p = 1;
        do {
            p = p * 10;
            ++e;
            m = x / p;
        } while (m >= 10);
    } else if (m < 1) {
        long double q = 1;
        long double v;
        // For 0.025, q ends at 100, e at -2 and v at 2.5. The smallest doubles need a q of 1e324,
        // which is beyond the range of double.
        do {
            q = q * 10;
            --e;
            v = m * q;
        } while (v < 1);
        m = v;
    }

    char raw[16];
    // One digit more than is kept; the sixteenth only decides the rounding.
    for (int i = 0; i < 16; ++i) {
        int d = static_cast<int>(m);
        // Keeps the character a digit should m ever reach 10.
        if (d > 9)
            d = 9;
        raw[i] = static_cast<char>('0' + d);
        m = (m - d) * 10;
    }

    int count = 15;
    std::memcpy(digits, raw, 15);
    // Trailing nines would turn into zeros and be dropped, so the carry cuts them off: 1, 2 and
    // thirteen nines become "13" with a count of 2. Fifteen nines become a single 1, and the
    // exponent rises by one.
    if (raw[15] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9')
            --i;
        if (i < 0) {
            digits[0] = '1';
            count = 1;
            ++e;
        } else {
            ++digits[i];
            count = i + 1;
        }
    } else {
        while (count > 1 && digits[count - 1] == '0')
            --count;
    }
    exponent = e;
    return count;
}

}  // namespace

bool String::IsNumber() const
{
    // Nothing is skipped ahead of the sign, so " 12" fails. The scan relies on the terminator, not
    // on length.
    const char* p = data;
    if (*p == '+' || *p == '-')
        ++p;
    if (SkipDigits(p)) {
        // A point needs a digit after it: "5." fails, while "-3.5" and, by the other branch, ".5"
        // pass.
        if (*p == '.') {
            ++p;
            if (!SkipDigits(p))
                return false;
        }
    } else {
        if (*p != '.')
            return false;
        ++p;
        if (!SkipDigits(p))
            return false;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!SkipDigits(p))
            return false;
    }
    // Only the one character after the number is looked at, so "12 abc" passes and "12abc" does
    // not.
    return *p == '\0' || std::isspace(static_cast<unsigned char>(*p)) != 0;
}

// Builds the digits from the right in a work area, then copies them to an array that the caller
// owns and frees with delete[].
char* String::IntToText(int value)
{
    char work[20];
    int start = 20;
    if (value == 0) {
        work[--start] = '0';
    } else {
        // Negated as unsigned, since the smallest int has no positive counterpart: -2147483648
        // becomes 2147483648.
        unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
        while (magnitude != 0) {
            work[--start] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        }
        if (value < 0)
            work[--start] = '-';
    }
    int size = 20 - start;
    char* text = new char[size + 1];
    std::memcpy(text, work + start, static_cast<size_t>(size));
    text[size] = '\0';
    return text;
}

char* String::DoubleToText(double value)
{
    // The caller frees this with delete[]. The longest text fills it exactly: a sign, "0.", five
    // zeros, fifteen digits and the terminator make 24.
    char* text = new char[24];
    char* out = text;
    if (std::isnan(value)) {
        std::strcpy(text, "nan");
        return text;
    }
    if (std::isinf(value)) {
        std::strcpy(text, value < 0 ? "-inf" : "inf");
        return text;
    }
    // Negative zero lands here too and loses its sign. SignificantDigits needs a value above zero.
    if (value == 0) {
        std::strcpy(text, "0");
        return text;
    }
    long double x = value;
    if (x < 0) {
        *out++ = '-';
        x = -x;
    }

    // At most fifteen digits come back; the sixteenth place is for the zero added below when e is
    // 15.
    char digits[16];
    int e = 0;
    int count = SignificantDigits(x, digits, e);

    if (e >= -6 && e <= 15) {
        if (e >= 0) {
            // Zeros fill up the whole part: 1200 arrives as "12" with e at 3 and becomes "1200".
            while (count < e + 1)
                digits[count++] = '0';
            std::memcpy(out, digits, static_cast<size_t>(e) + 1);
            out += e + 1;
            // 1234.5 has five digits and e at 3, so four go before the point and one after it.
            if (count > e + 1) {
                *out++ = '.';
                std::memcpy(out, digits + e + 1, static_cast<size_t>(count - e - 1));
                out += count - e - 1;
            }
        } else {
            *out++ = '0';
            *out++ = '.';
            // 0.00025 has e at -4, so three zeros go between the point and "25".
            for (int i = 0; i < -e - 1; ++i)
                *out++ = '0';
            std::memcpy(out, digits, static_cast<size_t>(count));
            out += count;
        }
    } else {
        *out++ = digits[0];
        *out++ = '.';
        std::memcpy(out, digits + 1, static_cast<size_t>(count) - 1);
        out += count - 1;
        *out++ = 'e';
        *out++ = e < 0 ? '-' : '+';
        // The exponent gets at least two digits, as in "2.5e-07", and three from 100 on.
        int magnitude = e < 0 ? -e : e;
        if (magnitude >= 100)
            *out++ = static_cast<char>('0' + magnitude / 100);
        *out++ = static_cast<char>('0' + magnitude / 10 % 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
    }
    *out = '\0';
    return text;
}

// ---- Formatted assignment and append ----

void String::PlaceField(const FormattedField& field, int width, bool append)
{
    // Tested before the buffer is touched, so a negative width leaves the text as it was.
    if (width < 0)
        ThrowParameterError();
    // The field settles its final width from the one asked for. When appending, width concerns the
    // new field alone and not the text before it.
    int W = field.Width(width);
    int start = append ? length : 0;
    long long need = static_cast<long long>(start) + W;
    OldBuffer old{MakeRoom(need, Growth::Doubling, append)};
    // length is set from W, so Write has to fill all W characters; the terminator is added here.
    field.Write(data + start, W);
    length = static_cast<int>(need);
    data[length] = '\0';
}

// A text value that lies in this String's own buffer is laid out from a copy,
// since the field may be written over it.

void String::AssignFormatted(const String& s, int width, const char* spec)
{
    AssignFormatted(s.data, width, spec);
}

void String::AssignFormatted(const char* s, int width, const char* spec)
{
    // Stays empty unless s lies in this buffer, and lives until PlaceField has returned.
    String copy(InBuffer(s) ? s : "");
    const char* text = InBuffer(s) ? copy.data : s;
    FieldFormat format(spec);
    PlaceField(FormattedField(format, text, static_cast<int>(std::strlen(text))), width, false);
}

void String::AssignFormatted(char ch, int width, const char* spec)
{
    FieldFormat format(spec);
    // The temporary field lives until PlaceField returns, and format outlives it.
    PlaceField(FormattedField(format, ch), width, false);
}

void String::AssignFormatted(int n, int width, const char* spec)
{
    FieldFormat format(spec);
    PlaceField(FormattedField(format, n), width, false);
}

void String::AssignFormatted(double x, int width, const char* spec)
{
    FieldFormat format(spec);
    PlaceField(FormattedField(format, x), width, false);
}

void String::AppendFormatted(const String& s, int width, const char* spec)
{
    // Goes through the pointer form, so appending a String to itself meets the own-buffer test
    // there.
    AppendFormatted(s.data, width, spec);
}

void String::AppendFormatted(const char* s, int width, const char* spec)
{
    String copy(InBuffer(s) ? s : "");
    const char* text = InBuffer(s) ? copy.data : s;
    FieldFormat format(spec);
    PlaceField(FormattedField(format, text, static_cast<int>(std::strlen(text))), width, true);
}

void String::AppendFormatted(char ch, int width, const char* spec)
{
    FieldFormat format(spec);
    PlaceField(FormattedField(format, ch), width, true);
}

void String::AppendFormatted(int n, int width, const char* spec)
{
    FieldFormat format(spec);
    PlaceField(FormattedField(format, n), width, true);
}

void String::AppendFormatted(double x, int width, const char* spec)
{
    FieldFormat format(spec);
    PlaceField(FormattedField(format, x), width, true);
}

}  // namespace Tervalion
