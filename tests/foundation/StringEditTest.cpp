// String: in-place editing, hexadecimal text, and stream input and output.
#include <gtest/gtest.h>

#include <climits>
#include <iomanip>
#include <sstream>
#include <string>

#include "String.h"
#include "StringTesting.h"

using Tervalion::String;
using namespace StringTesting;

// Exercises the operations that change a String in place, then its hexadecimal conversions and its
// stream input and output. Positions follow two rules: overwriting and removing need an existing
// character, while Insert and ReplaceFrom also accept the position just past the end. Rejected
// calls go through ExpectErrorUnchanged, which names the expected error and covers the rule that a
// failed call leaves the text alone. Edits that lengthen the text follow the doubling rule, and
// the last test passes a string its own text as the argument.
TEST(StringEdit, OnAnEmptyStringEveryPositionIsAnError)
{
    String s;
    for (int pos : {-1, 0, 1}) {
        ExpectErrorUnchanged(s, kPositionError, [pos](String& t) { t.Overwrite("x", pos); });
        ExpectErrorUnchanged(s, kPositionError, [pos](String& t) { t.Overwrite('x', pos); });
        ExpectErrorUnchanged(s, kPositionError, [pos](String& t) { t.DeleteChar(pos); });
        ExpectErrorUnchanged(s, kPositionError, [pos](String& t) { t.Erase(pos, 1); });
        ExpectErrorUnchanged(s, kPositionError, [pos](String& t) { t.Truncate(pos); });
    }
    // Position 0 equals the length here, which ReplaceFrom and Insert accept as the end of the
    // text.
    String r;
    r.ReplaceFrom("ab", 0);
    EXPECT_EQ(Text(r), "ab");
    String i;
    i.Insert('x', 0);
    i.Prepend("> ");
    EXPECT_EQ(Text(i), "> x");
}

TEST(StringEdit, Overwrite)
{
    const struct {
        int pos;
        int n;  // -1: the uncounted form
        // Overwriting may run past the old end and lengthen the text, as at position 4. A count of
        // 0 writes nothing, and a count of 9 is cut to the three characters there are.
        const char* text;
    } cases[] = {{4, -1, "abcdXYZ"}, {1, 2, "aXYdef"}, {1, 0, "abcdef"}, {0, -1, "XYZdef"}, {5, 9, "abcdeXYZ"}};
    for (const auto& c : cases) {
        String s("abcdef");
        String t("abcdef");
        if (c.n < 0) {
            s.Overwrite("XYZ", c.pos);
            t.Overwrite(String("XYZ"), c.pos);
        } else {
            s.Overwrite("XYZ", c.pos, c.n);
            t.Overwrite(String("XYZ"), c.pos, c.n);
        }
        EXPECT_EQ(Text(s), c.text);
        EXPECT_EQ(Text(t), c.text);
    }
    String grow("abcdef");  // length 7 reaches the capacity 7: 14 bytes
    grow.Overwrite("XYZ", 4);
    EXPECT_EQ(grow.capacity, 14);
    String c("abc");
    c.Overwrite('-', 2);
    EXPECT_EQ(Text(c), "ab-");
    // The length itself is out of range: "ab-" has positions 0 to 2, even though writing at 3
    // would merely extend it.
    ExpectErrorUnchanged(c, kPositionError, [](String& t) { t.Overwrite('x', 3); });
    ExpectErrorUnchanged(c, kPositionError, [](String& t) { t.Overwrite(String("x"), 3, 1); });
}

TEST(StringEdit, NegativeCountsAreParameterErrors)
{
    String s("abcdef");
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.Overwrite("XYZ", 1, -1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.Overwrite(String("XYZ"), 1, -1); });
    // The counted overwrite tests the position before the count.
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.Overwrite("XYZ", 6, -1); });
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.Overwrite(String("XYZ"), -1, -1); });
    String empty;
    // With no characters, position 0 is already invalid, so the position error comes before the
    // one for the count.
    ExpectErrorUnchanged(empty, kPositionError, [](String& t) { t.Overwrite("x", 0, -1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignRepeated('x', -1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.Erase(1, -1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.Erase(-1, -1); });  // n before pos
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.DropFirst(-1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.DropLast(-1); });
}

// ReplaceFrom drops everything from the position on and puts the value there, so the length may
// shrink or grow. Position 6 of "abcdef" is the end and acts as an append; position 7 is refused.
TEST(StringEdit, ReplaceFrom)
{
    const struct {
        int pos;
        const char* text;
    } cases[] = {{2, "ab12"}, {6, "abcdef12"}, {0, "12"}};
    for (const auto& c : cases) {
        String s("abcdef");
        s.ReplaceFrom("12", c.pos);
        EXPECT_EQ(Text(s), c.text);
    }
    String s("abcdef");
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.ReplaceFrom("12", 7); });
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.ReplaceFrom(12, -1); });
    // The calls from here on chain: each position refers to the text left by the call before, so
    // 'z' at 4 lands at the end of "a0.5".
    s.ReplaceFrom(-12, 3);
    EXPECT_EQ(Text(s), "abc-12");
    s.ReplaceFrom(0.5, 1);
    EXPECT_EQ(Text(s), "a0.5");
    s.ReplaceFrom('z', 4);
    EXPECT_EQ(Text(s), "a0.5z");
    s.ReplaceFrom(String("Q"), 0);
    EXPECT_EQ(Text(s), "Q");
}

TEST(StringEdit, InsertAndPrepend)
{
    String s("abcdef");
    s.Insert('-', 3);
    EXPECT_EQ(Text(s), "abc-def");
    EXPECT_EQ(s.capacity, 14);  // length 7 reached the capacity 7
    // Position 7 is the length of "abc-def", so this insertion appends.
    s.Insert("XY", 7);
    s.Insert(String("<"), 0);
    EXPECT_EQ(Text(s), "<abc-defXY");
    s.Prepend(String("1"));
    s.Prepend('0');
    EXPECT_EQ(Text(s), "01<abc-defXY");
    // The text has 12 characters by now, so 12 would be the last valid position and 13 is one too
    // far.
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.Insert('x', 13); });
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.Insert("x", -1); });
}

TEST(StringEdit, Removing)
{
    String e("abcdef");
    // The count is cut to what remains: from position 4 just two of the five characters exist.
    e.Erase(4, 5);
    EXPECT_EQ(Text(e), "abcd");
    String f("abcdef");
    f.Erase(1, 2);
    EXPECT_EQ(Text(f), "adef");
    f.Erase(0, 0);
    EXPECT_EQ(Text(f), "adef");
    ExpectErrorUnchanged(f, kPositionError, [](String& t) { t.Erase(4, 1); });

    String d("abc");
    d.DeleteChar(1);
    EXPECT_EQ(Text(d), "ac");
    ExpectErrorUnchanged(d, kPositionError, [](String& t) { t.DeleteChar(2); });

    String drop("abc");
    drop.DropLast(0);
    drop.DropFirst(0);
    EXPECT_EQ(Text(drop), "abc");
    drop.DropFirst(1);
    EXPECT_EQ(Text(drop), "bc");
    drop.DropLast(99);
    EXPECT_EQ(Text(drop), "");
    // Dropping more than the text holds empties it without an error, and the capacity stays at 4
    // because removal does not reallocate.
    String first("abc");
    first.DropFirst(99);
    EXPECT_EQ(Text(first), "");
    EXPECT_EQ(first.capacity, 4);

    String t("abc");
    // Truncate wants a position inside the text, so cutting at the present length is an error and
    // not a call without effect.
    ExpectErrorUnchanged(t, kPositionError, [](String& u) { u.Truncate(3); });
    t.Truncate(1);
    EXPECT_EQ(Text(t), "a");
    t.Truncate(0);
    EXPECT_EQ(Text(t), "");
}

TEST(StringEdit, CaseTrimFillReverse)
{
    // The byte 0xE9 lies outside ASCII and must come through both conversions unchanged, like the
    // digit and the hyphen.
    String s("aB3-z\xe9");
    s.ToUpper();
    EXPECT_EQ(Text(s), "AB3-Z\xe9");
    s.ToLower();
    EXPECT_EQ(Text(s), "ab3-z\xe9");

    String t(" \ta b \n");
    t.Trim();
    EXPECT_EQ(Text(t), "a b");
    // Text made up of blanks is the edge case where trimming from either side meets no character
    // to stop at.
    String blanks("   ");
    blanks.Trim();
    EXPECT_EQ(Text(blanks), "");
    String l("  x ");
    l.TrimLeft();
    EXPECT_EQ(Text(l), "x ");
    String r("  x \r\n");
    r.TrimRight();
    EXPECT_EQ(Text(r), "  x");

    String f("abc");
    f.Fill('*');
    EXPECT_EQ(Text(f), "***");
    f.Reverse();
    String rev("abcd");
    rev.Reverse();
    EXPECT_EQ(Text(rev), "dcba");
    // With an odd length the middle character has no partner and stays where it is.
    String odd("abc");
    odd.Reverse();
    EXPECT_EQ(Text(odd), "cba");

    EXPECT_FALSE(String().EndsWithNewline());
    EXPECT_TRUE(String("a\n").EndsWithNewline());
    EXPECT_FALSE(String("a\n ").EndsWithNewline());
}

TEST(StringEdit, AssignRepeatedDoublesWithoutKeepingTheText)
{
    String s("abc");
    // Length 4 reaches the capacity 4 and gives 8 bytes. Seven characters and the terminator then
    // fit exactly, and a count of 0 empties the text but keeps the buffer.
    s.AssignRepeated('-', 4);
    EXPECT_EQ(Text(s), "----");
    EXPECT_EQ(s.capacity, 8);
    s.AssignRepeated('x', 7);
    EXPECT_EQ(s.capacity, 8);
    s.AssignRepeated('y', 0);
    EXPECT_EQ(Text(s), "");
    EXPECT_EQ(s.capacity, 8);
}

TEST(StringEdit, Hexadecimal)
{
    const struct {
        int value;
        int minDigits;
        bool prefix;
        // The minimum counts digits without the prefix: 255 with 4 gives "0x00FF". It pads but
        // never cuts, so 4096 with 2 keeps its four digits, and a minimum of 0 or below still
        // yields at least one digit.
        const char* text;
    } cases[] = {{255, 4, true, "0x00FF"}, {0, 0, false, "0"},           {4096, 2, false, "1000"},
                 {171, -3, false, "AB"},   {2147483647, 1, true, "0x7FFFFFFF"}, {0, 3, true, "0x000"}};
    for (const auto& c : cases) {
        String s("old");
        s.AssignHex(c.value, c.minDigits, c.prefix);
        EXPECT_EQ(Text(s), c.text);
    }
    String cap = Make("", 4);
    cap.AssignHex(255, 4, true);  // 6 characters: 12 bytes
    EXPECT_EQ(cap.capacity, 12);

    // Reading stops at the first character that is no hexadecimal digit. Just the lower-case "0x"
    // counts as a prefix, so "0X10" ends after its 0. Beyond eight digits the high ones drop out:
    // "123456789" leaves 0x23456789.
    for (auto [text, value] : {std::pair<const char*, int>{"0x1aF", 431}, {"ff zz", 255}, {"0X10", 0}, {"0x", 0},
                               {"", 0}, {"10", 16}, {"FFFFFFFF", -1}, {"123456789", 0x23456789}}) {
        EXPECT_EQ(String(text).GetHexValue(), value) << text;
    }
}

TEST(StringEdit, HexadecimalBeyond256DigitsIsSafe)
{
    String s;
    s.AssignHex(26, 300, true);
    // 300 digits and the two prefix characters make 302, and the doubled capacity is 604.
    EXPECT_EQ(s.length, 302);
    EXPECT_EQ(Text(s), "0x" + std::string(298, '0') + "1A");
    EXPECT_EQ(s.capacity, 604);
    // A digit count too large for any buffer fails at once, before any work.
    String keep("keep");
    ExpectErrorUnchanged(keep, kAllocationError, [](String& t) { t.AssignHex(255, INT_MAX, true); });
    // This count is 1073741824. Doubled it is 2147483648, one more than an int can hold, so the
    // size must be refused and not wrapped round.
    ExpectErrorUnchanged(keep, kAllocationError, [](String& t) { t.AssignHex(-1, INT_MAX / 2 + 1, false); });
}

TEST(StringEdit, ReadStringLine)
{
    std::istringstream in("ab\r\ncd");
    String s;
    ReadStringLine(in, s);
    // The newline alone is taken off as the separator; a carriage return before it stays in the
    // text.
    EXPECT_EQ(Text(s), "ab\r");
    EXPECT_TRUE(in.good());
    ReadStringLine(in, s);
    EXPECT_EQ(Text(s), "cd");
    // A last line without a newline is delivered and yet sets the fail state, unlike std::getline.
    // A loop that tests just the stream would lose "cd", so callers must look at the text too.
    EXPECT_TRUE(in.fail());
    ReadStringLine(in, s);
    EXPECT_EQ(Text(s), "");

    // Capacity 4: the buffer fills at 4 characters (8 bytes), then at 8 (16 bytes).
    std::istringstream longer(std::string("abcdefghij\nx"));
    String line = Make("", 4);
    ReadStringLine(longer, line);
    EXPECT_EQ(Text(line), "abcdefghij");
    EXPECT_EQ(line.capacity, 16);
    ReadStringLine(longer, line);
    EXPECT_EQ(Text(line), "x");
    EXPECT_EQ(line.capacity, 16);

    std::istringstream nul(std::string("a\0b\n", 4));
    String n;
    ReadStringLine(nul, n);
    // A zero byte in the input is ordinary data here: the length counts 'a', the zero and 'b'.
    EXPECT_EQ(n.length, 3);
}

TEST(StringEdit, WritesTheTextWithTheStreamFormatting)
{
    std::ostringstream out;
    String s;
    // Output ends at the first zero byte, so of these five bytes just "ab" is written, although
    // the input side keeps such bytes.
    s.AssignBytes("ab\0cd", 5);
    out << s << '|' << std::setw(5) << String("xy") << '|' << std::left << std::setw(4) << String("z") << '|';
    EXPECT_EQ(out.str(), "ab|   xy|z   |");
}

TEST(StringEdit, ItselfGivesTheRightText)
{
    String s("abc");
    s.Insert(s, 1);
    EXPECT_EQ(Text(s), "aabcbc");
    // The source is the tail "bc" of s itself. Length 8 fits the 12 bytes left by the insertion,
    // so making room at the front shifts the very bytes to be copied.
    s.Prepend(s.data + 4);
    EXPECT_EQ(Text(s), "bcaabcbc");
    String big = Make("abc", 64);
    big.Insert(big.data, 3);
    EXPECT_EQ(Text(big), "abcabc");
    // The source "bcabc" ends at index 6, inside the range 4 to 8 being written. Its terminator is
    // overwritten on the way, so its length must be taken first.
    big.Overwrite(big.data + 1, 4);
    EXPECT_EQ(Text(big), "abcabcabc");
    // The cut at position 2 must not shorten the source, which is the same string: all nine old
    // characters follow "ab".
    big.ReplaceFrom(big, 2);
    EXPECT_EQ(Text(big), "ababcabcabc");
    String o("abcdef");
    o.Overwrite(o, 3);
    EXPECT_EQ(Text(o), "abcabcdef");
}
