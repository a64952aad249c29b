#include "WordText.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace Tervalion {
namespace WordText {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The powers of ten that a double holds exactly.
const double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const int maxExactPower = 22;

}  // namespace

bool WordIs(const char* p, const char* word)
{
    while (*word != '\0') {
        if (*p != *word)
            return false;
        ++p;
        ++word;
    }
    return *p == '\0' || IsBlank(*p);
}

int LeadingInt(const char* p, bool& found)
{
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    found = IsDigit(*p);
    // Past INT_MAX + 1 the value is held: every later digit keeps it there.
    const std::uint64_t limit = static_cast<std::uint64_t>(INT_MAX) + 1;
    std::uint64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return value >= limit ? INT_MIN : -static_cast<int>(value);
    return value >= limit ? INT_MAX : static_cast<int>(value);
}

double LeadingDouble(const char* p)
{
    // Fast form: [sign] digits [. digits] with no exponent, at most 19
    // significant digits whose value a double holds exactly, and at most 22
    // decimals. Then mantissa / 10^decimals is one correctly rounded
    // division of exact values, which is what strtod returns. Any other
    // form (exponents, hexadecimal, inf, nan, long digit runs) goes to strtod.
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (*q == '0' && (q[1] == 'x' || q[1] == 'X'))
        return std::strtod(p, nullptr);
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
            return std::strtod(p, nullptr);
    }
    if (*q == '.') {
        for (++q; IsDigit(*q); ++q) {
            any = true;
            if (++decimals > maxExactPower)
                return std::strtod(p, nullptr);
            if (mantissa == 0 && *q == '0')
                continue;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
            if (++digits > 19)
                return std::strtod(p, nullptr);
        }
    }
    if (!any)
        return (*q == 'i' || *q == 'I' || *q == 'n' || *q == 'N') ? std::strtod(p, nullptr) : 0.0;
    if (*q == 'e' || *q == 'E' || mantissa > (std::uint64_t(1) << 53))
        return std::strtod(p, nullptr);
    double value = static_cast<double>(mantissa) / exactPowers[decimals];
    return negative ? -value : value;
}

}  // namespace WordText
}  // namespace Tervalion
