// String: number text, the number test and the formatted forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "String.h"
#include "StringTesting.h"

using Tervalion::String;
using namespace StringTesting;

namespace {

// Checks how a String turns numbers into text, how it recognises a number, and how it lays values
// out in fields of a given width. DoubleText hands the array returned by DoubleToText to a
// unique_ptr, which frees it with delete[], and returns a copy for comparison. The conversions are
// tested first, since the formatted forms build their fields from such number text. The formatted
// tests then cover padding, refused widths, buffer growth and a string formatted from itself.
std::string DoubleText(double x)
{
    std::unique_ptr<char[]> text(String::DoubleToText(x));
    return text.get();
}

}  // namespace

TEST(StringNumber, IntToTextAllocatesExactlyTheText)
{
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {2147483647, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        std::unique_ptr<char[]> text(String::IntToText(c.value));
        EXPECT_STREQ(text.get(), c.text);
    }
    // Exactly one byte longer than the text: the operator= form copies it into an exact fit.
    String s;
    s = INT_MIN;
    EXPECT_EQ(s.capacity, 12);
}

TEST(StringNumber, DoubleToTextWorkedValues)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {-250, "-250"},
        {0.5, "0.5"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {123.456, "123.456"},
        {1e15, "1000000000000000"},
        {999999999999999, "999999999999999"},
        {1234567890123456, "1234567890123460"},
        {999999999999999.9, "1000000000000000"},
        {1e16, "1.e+16"},
        {1.5e20, "1.5e+20"},
        {12345678901234567890.0, "1.23456789012346e+19"},
        {1e-5, "0.00001"},
        {1e-6, "0.000001"},
        {1.25e-6, "0.00000125"},
        {1e-7, "1.e-07"},
        {1.5e-7, "1.5e-07"},
        {1e100, "1.e+100"},
        {DBL_MAX, "1.79769313486232e+308"},
        {-DBL_MAX, "-1.79769313486232e+308"},
        {DBL_MIN, "2.2250738585072e-308"},
        {2.5, "2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoubleText(c.value), c.text) << c.value;
}

TEST(StringNumber, DoubleToTextOfNonFiniteValues)
{
    EXPECT_EQ(DoubleText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(DoubleText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(DoubleText(std::nan("")), "nan");
    String s;
    s.Assign(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(Text(s), "-inf");
}

TEST(StringNumber, DoubleToTextLongestTextFitsItsArray)
{
    // The longest text: a sign, 15 digits, the point, "e-308".
    EXPECT_EQ(DoubleText(-2.22507385850721e-308), "-2.22507385850721e-308");
    EXPECT_EQ(DoubleText(-1.23456789012345e-7), "-1.23456789012345e-07");
    EXPECT_EQ(DoubleText(-0.000123456789012345), "-0.000123456789012345");
}

TEST(StringNumber, IsNumber)
{
    // A number may be followed by white space and then anything, so "12 abc" passes, but "1e5x"
    // does not.
    for (const char* text : {"12", "-0", ".5", "+.5", "1e5", "1.5E-3", "12 abc", "7\n", "0.25", "-3e+7"})
        EXPECT_TRUE(String(text).IsNumber()) << '"' << text << '"';
    // A point needs a digit after it though none before it, an exponent needs digits, and a
    // leading blank is refused.
    for (const char* text : {"", "+", ".", "5.", "1e", "1e+", " 12", "0x1F", "1,5", "1.5.2", "1e5x", "-", "e5"})
        EXPECT_FALSE(String(text).IsNumber()) << '"' << text << '"';
    String stored;
    // The test ends at the zero byte: the 'x' behind it belongs to the stored bytes but does not
    // spoil the number.
    stored.AssignBytes("12\0x", 4);
    EXPECT_TRUE(stored.IsNumber());
}

TEST(StringFormatted, AssignFormattedLaysOutTheField)
{
    const struct {
        int kind;  // 0 text, 1 int
        const char* text;
        int number;
        int width;
        const char* spec;
        const char* field;
    } cases[] = {
        {0, "ab", 0, 5, "JR", "   ab"},
        {0, "ab", 0, 5, "JC", "  ab "},
        {0, "ab", 0, 5, nullptr, "ab   "},
        {0, "abcdef", 0, 3, "JR", "abcdef"},
        {1, nullptr, 42, 6, "F0", "42.000"},
        {1, nullptr, 42, 6, "F0JR", "000042"},
        {1, nullptr, -42, 6, "F0JR", "-00042"},
        {1, nullptr, -42, 6, "JR", "   -42"},
        {1, nullptr, 12345, 2, "S", "+12345"},
    };
    for (const auto& c : cases) {
        String s("previous");
        if (c.kind == 0)
            s.AssignFormatted(c.text, c.width, c.spec);
        else
            s.AssignFormatted(c.number, c.width, c.spec);
        EXPECT_EQ(Text(s), c.field) << c.spec;
    }
}

TEST(StringFormatted, AssignFormattedDoublesTheBuffer)
{
    // The five-character field reaches the capacity 5 and doubles it to 10; in the 6 bytes of t
    // the same width fits with its terminator.
    String s = Make("", 5);
    s.AssignFormatted(String("ab"), 5, "JR");
    EXPECT_EQ(s.capacity, 10);
    String t = Make("", 6);
    t.AssignFormatted('x', 5, "JC");
    EXPECT_EQ(Text(t), "  x  ");
    EXPECT_EQ(t.capacity, 6);
    // Width 0 asks for no padding, so the field is as long as the text itself.
    t.AssignFormatted(2.5, 0, nullptr);
    EXPECT_EQ(Text(t), "2.5");
    EXPECT_EQ(t.capacity, 6);
}

TEST(StringFormatted, NegativeWidthIsAParameterError)
{
    // The width is refused before the text is touched, for assigning and appending alike and
    // whatever the kind of value.
    String s("keep");
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignFormatted("ab", -1, "JR"); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignFormatted(1.5, -1, nullptr); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AppendFormatted(7, -2, nullptr); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AppendFormatted('c', -1, nullptr); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AppendFormatted(String("x"), -1, nullptr); });
}

TEST(StringFormatted, AppendFormattedPlacesTheFieldAfterTheText)
{
    const struct {
        int width;
        const char* spec;
        const char* text;
    } cases[] = {{5, nullptr, "x:ab   "}, {5, "JR", "x:   ab"}, {5, "JC", "x:  ab "}, {1, nullptr, "x:ab"}};
    for (const auto& c : cases) {
        String s("x:");
        s.AppendFormatted(String("ab"), c.width, c.spec);
        EXPECT_EQ(Text(s), c.text);
    }
    String n("n=");
    n.AppendFormatted(-42, 6, "F0JR");
    EXPECT_EQ(Text(n), "n=-00042");
    // 3.14159 becomes "3.14", and four blanks in front bring the field to its eight characters.
    n.AppendFormatted(3.14159, 8, "P2RJR");
    EXPECT_EQ(Text(n), "n=-00042    3.14");
    String c("c");
    c.AppendFormatted('x', 0, nullptr);
    EXPECT_EQ(Text(c), "cx");
    // Doubling with the old text kept: length 4 + field 5 = 9 needs 18 bytes.
    String d = Make("abcd", 6);
    d.AppendFormatted("xy", 5, "F.JR");
    EXPECT_EQ(Text(d), "abcd...xy");
    EXPECT_EQ(d.capacity, 18);
}

TEST(StringFormatted, FromItselfGivesTheRightText)
{
    // With 64 bytes the result is built in the buffer that holds the source. Writing the three
    // leading blanks first would destroy "ab" before it was read.
    String s = Make("ab", 64);
    s.AssignFormatted(s, 5, "JR");
    EXPECT_EQ(Text(s), "   ab");
    String t = Make("ab", 64);
    // The field "*ab*" starts where the source's terminator stood, so the value's length must be
    // known before the first fill character is written.
    t.AppendFormatted(t, 4, "F*JC");
    EXPECT_EQ(Text(t), "ab*ab*");
}
