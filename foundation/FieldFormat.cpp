// FieldFormat: reading a field spec, and laying a value out in a field.
#include "FieldFormat.h"

#include <climits>
#include <cstring>

#include "String.h"

namespace Tervalion {

namespace {

// Reads the decimal digits at spec[i], moving i past them; 0 when none.
int ReadNumber(const char* spec, int& i)
{
    long long value = 0;
    while (spec[i] >= '0' && spec[i] <= '9') {
        value = value * 10 + (spec[i] - '0');
        if (value > INT_MAX)
            value = INT_MAX;
        ++i;
    }
    return static_cast<int>(value);
}

}  // namespace

FieldFormat::FieldFormat(const char* spec)
{
    if (spec == nullptr)
        return;
    int i = 0;
    while (spec[i] != '\0') {
        char letter = spec[i++];
        switch (letter) {
        case 'A':
            justify = ReadNumber(spec, i);
            break;
        case 'P':
            precision = ReadNumber(spec, i);
            break;
        case 'F':
            // The character after F is the fill; an F at the very end takes
            // the NUL after it, which means no fill.
            fill = spec[i];
            if (spec[i] != '\0')
                ++i;
            break;
        case 'J':
            if (spec[i] == 'R')
                justify = -1;
            else if (spec[i] == 'C')
                justify = -2;
            if (spec[i] != '\0')
                ++i;
            break;
        case 'R':
            rounding = true;
            break;
        case 'S':
            sign = '+';
            break;
        default:
            break;
        }
    }
}

FormattedField::FormattedField(const FieldFormat& format, const char* text, int count)
    : format(format), kind(Kind::Text), text(text), count(count)
{
}

FormattedField::FormattedField(const FieldFormat& format, char ch)
    : format(format), kind(Kind::Char), text(&single), count(1), single(ch)
{
}

FormattedField::FormattedField(const FieldFormat& format, int value) : format(format), kind(Kind::Int)
{
    TakeNumber(String::IntToText(value));
}

FormattedField::FormattedField(const FieldFormat& format, double value) : format(format), kind(Kind::Double)
{
    int P = format.precision;
    if (P != 0 && format.rounding) {
        double h = 0.5;
        for (int i = 0; i < P; ++i)
            h = h / 10;
        value = value >= 0 || value != value ? value + h : value - h;
    }
    TakeNumber(String::DoubleToText(value));
    // The integer part, then the point and at most P characters after it.
    const char* point = std::strchr(text, '.');
    hasPoint = point != nullptr;
    pointIndex = hasPoint ? static_cast<int>(point - text) : count;
    int fraction = hasPoint ? count - pointIndex - 1 : 0;
    if (P != 0 && P < fraction)
        fraction = P;
    count = pointIndex + (fraction > 0 ? fraction + 1 : 0);
}

// Splits a number text into its sign and its characters.
void FormattedField::TakeNumber(char* numberText)
{
    number.reset(numberText);
    text = numberText;
    if (*text == '-') {
        sign = '-';
        ++text;
    } else {
        sign = format.sign;
    }
    count = static_cast<int>(std::strlen(text));
}

int FormattedField::Width(int width) const
{
    int needed = count + (sign != '\0' ? 1 : 0);
    return width > needed ? width : needed;
}

int FormattedField::Start(int W) const
{
    if (kind == Kind::Char) {
        if (format.justify == -1)
            return W - 1;
        return format.justify == -2 ? W / 2 : 0;
    }
    if (kind == Kind::Double && format.justify > 0)
        return format.justify > pointIndex ? format.justify - pointIndex : 0;
    if (format.justify == -1)
        return W - count;
    return format.justify == -2 ? (W - count + 1) / 2 : 0;
}

void FormattedField::Write(char* field, int W) const
{
    std::memset(field, format.FillChar(), static_cast<size_t>(W));
    long long start = Start(W);
    auto put = [&](long long pos, char c) {
        if (pos >= 0 && pos < W)
            field[pos] = c;
    };
    if (sign != '\0') {
        if (start == 0)
            start = 1;
        put(format.GivesFill() ? 0 : start - 1, sign);
    }
    for (int i = 0; i < count; ++i)
        put(start + i, text[i]);
    // With an explicit fill a number without a point gets one after its digits.
    bool number = kind == Kind::Int || kind == Kind::Double;
    if (number && format.GivesFill() && !hasPoint && start + count < W)
        put(start + count, '.');
}

}  // namespace Tervalion
