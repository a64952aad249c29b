// FieldFormat: reading a spec, and the field layout of every kind of value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FieldFormat.h"

using Tervalion::FieldFormat;
using Tervalion::FormattedField;

namespace {

// Width is asked first because the field may need more room than requested: "abcdef" at width 2
// takes 6 characters. The '?' filling makes any position that Write leaves untouched show up in
// the comparison.
std::string Field(const FormattedField& field, int width)
{
    int W = field.Width(width);
    std::string out(static_cast<size_t>(W), '?');
    field.Write(&out[0], W);
    return out;
}

// The text must not be null, since strlen measures it here; only the spec may be null.
std::string TextField(const char* text, int width, const char* spec)
{
    FieldFormat format(spec);
    return Field(FormattedField(format, text, static_cast<int>(std::strlen(text))), width);
}

// T selects the FormattedField constructor, so 'x', 42 and 2.5 each reach the layout for their own
// type.
template <class T>
std::string ValueField(T value, int width, const char* spec)
{
    FieldFormat format(spec);
    return Field(FormattedField(format, value), width);
}

}  // namespace

TEST(FieldFormat, DefaultsForNullAndEmptySpecs)
{
    // The cast gives both list elements one type; a bare nullptr beside "" would not compile.
    for (const char* spec : {static_cast<const char*>(nullptr), ""}) {
        FieldFormat f(spec);
        EXPECT_EQ(f.justify, 0);
        EXPECT_EQ(f.precision, 0);
        EXPECT_EQ(f.sign, '\0');
        // A NUL fill means that none was given, and FillChar then falls back to a space.
        EXPECT_EQ(f.fill, '\0');
        EXPECT_FALSE(f.rounding);
        EXPECT_FALSE(f.GivesFill());
        EXPECT_EQ(f.FillChar(), ' ');
    }
}

TEST(FieldFormat, ReadsTheSpecLetters)
{
    // In justify, 0 is left, -1 right, -2 centred, and a positive number is the column of the
    // decimal point.
    const struct {
        const char* spec;
        int justify;
        int precision;
        char sign;
        char fill;
        bool rounding;
    } cases[] = {
        {"JS", 0, 0, '\0', '\0', false},      // the S is passed over after J
        {"A5JR", -1, 0, '\0', '\0', false},   // later letters override
        {"JRA5", 5, 0, '\0', '\0', false},
        {"JC", -2, 0, '\0', '\0', false},
        {"A", 0, 0, '\0', '\0', false},
        {"A12", 12, 0, '\0', '\0', false},
        {"F", 0, 0, '\0', '\0', false},       // F at the end: no fill
        {"F#F", 0, 0, '\0', '\0', false},     // a later F at the end takes the fill away again
        {"FJ", 0, 0, '\0', 'J', false},       // the fill is the letter J
        {"F0", 0, 0, '\0', '0', false},
        {"P3R", 0, 3, '\0', '\0', true},
        {"P", 0, 0, '\0', '\0', false},
        {"S", 0, 0, '+', '\0', false},
        {"J", 0, 0, '\0', '\0', false},
        {"xs jr Q", 0, 0, '\0', '\0', false}, // lower case and other characters are ignored
        {"P2RJRF#S", -1, 2, '+', '#', true},
    };
    // In "P2RJRF#S" the first R follows the precision and turns on rounding, while the second
    // belongs to J and means right. F takes the # as fill, and S sets the plus sign.
    for (const auto& c : cases) {
        FieldFormat f(c.spec);
        EXPECT_EQ(f.justify, c.justify) << c.spec;
        EXPECT_EQ(f.precision, c.precision) << c.spec;
        EXPECT_EQ(f.sign, c.sign) << c.spec;
        EXPECT_EQ(f.fill, c.fill) << c.spec;
        EXPECT_EQ(f.rounding, c.rounding) << c.spec;
    }
}

TEST(FieldFormat, TextAndCharFields)
{
    EXPECT_EQ(TextField("ab", 5, nullptr), "ab   ");
    EXPECT_EQ(TextField("ab", 5, "JR"), "   ab");
    // Of three spare characters, the odd one goes to the left of centred text.
    EXPECT_EQ(TextField("ab", 5, "JC"), "  ab ");
    EXPECT_EQ(TextField("ab", 5, "F#JC"), "##ab#");
    EXPECT_EQ(TextField("ab", 5, "A3"), "ab   ");      // a point column counts as left
    EXPECT_EQ(TextField("ab", 5, "SP1RF0"), "ab000");  // sign, precision and point rule unused
    // The width is a minimum, so longer text is never cut.
    EXPECT_EQ(TextField("abcdef", 2, "JR"), "abcdef");
    EXPECT_EQ(TextField("", 0, nullptr), "");
    EXPECT_EQ(ValueField('x', 4, "JC"), "  x ");
    EXPECT_EQ(ValueField('x', 4, "JR"), "   x");
    EXPECT_EQ(ValueField('x', 0, nullptr), "x");
    EXPECT_EQ(ValueField('x', 3, "F-"), "x--");
}

TEST(FieldFormat, IntFields)
{
    // Zero fill must not change the number. Padding on the right therefore starts with a point, 42
    // becoming "42.000", and padding on the left goes after the sign, as in "-00042". Unlike text,
    // a centred integer has its odd spare character on the right.
    const struct {
        int value;
        int width;
        const char* spec;
        const char* field;
    } cases[] = {
        {42, 6, "S", "+42   "},    {42, 6, "SJR", "   +42"},  {42, 6, "F0", "42.000"},
        {42, 6, "F0JR", "000042"}, {-42, 6, "F0JR", "-00042"}, {-42, 6, "JC", " -42  "},
        {0, 3, "SJR", " +0"},      {-42, 6, "JR", "   -42"},   {42, 2, "F0", "42"},
        {42, 3, "F0", "42."},      {-42, 0, nullptr, "-42"},   {7, 4, "A2", "7   "},
        {-5, 4, "F0", "-5.0"},     {42, 6, "SF0JC", "+042.0"}, {42, 6, "F#F", "42    "},
    };
    // One row has a null spec, which googletest prints as "(null)" in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(ValueField(c.value, c.width, c.spec), c.field) << c.value << " " << c.spec;
}

TEST(FieldFormat, DoubleFields)
{
    // Without R, extra decimals are cut: 3.14159 gives "3.141" with P3 and "3.142" with P3R. P9
    // adds no zeros. A3 puts the point at index 3, counted from zero, whatever the sign.
    const struct {
        double value;
        int width;
        const char* spec;
        const char* field;
    } cases[] = {
        {3.14159, 8, "P2", "3.14    "},  {3.14159, 8, "P2RJR", "    3.14"}, {2.345, 0, "P2R", "2.35"},
        {-2.345, 0, "P2R", "-2.35"},     {2.5, 8, "A3", "  2.5   "},        {-2.5, 8, "A3", " -2.5   "},
        {12.75, 8, "A4F0", "0012.750"},  {42.0, 6, "F0", "42.000"},         {3.5, 6, "F0", "3.5000"},
        {2.0, 4, "SF0JR", "+002"},       {1234.5, 3, "A2", "1234.5"},       {3.14159, 0, "P3", "3.141"},
        {3.14159, 0, "P3R", "3.142"},    {3.14159, 0, "P9", "3.14159"},     {-1.5, 6, "JC", " -1.5 "},
        {0.5, 0, "S", "+0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueField(c.value, c.width, c.spec), c.field) << c.value << " " << c.spec;
}

// Here "12" fills indexes 4 and 5, and ".25" would start at 6, so it is dropped instead of
// widening the field.
TEST(FieldFormat, PointColumnPastTheFieldKeepsTheWidth)
{
    // The point at column 6 puts the value partly past the 6-character field.
    EXPECT_EQ(ValueField(12.25, 6, "A6"), "    12");
    EXPECT_EQ(ValueField(12.25, 6, "A6").size(), 6u);
}
