// String: appending, with the capacities of the doubling and exact-fit policies.
#include <gtest/gtest.h>

#include <string>

#include "String.h"
#include "StringTesting.h"

using Tervalion::String;
using namespace StringTesting;

// Checks appending to a String by the resulting text and, where growth matters, by capacity and
// buffer address. Two growth rules are pinned. Doubling allocates twice the new length once that
// length reaches the capacity, while the exact fit sets the capacity to the length plus one for
// the terminator. Make builds strings with a chosen capacity, which puts a test right at the edge
// of growth. The tests share no state, but within one the appends build on each other.
TEST(StringAppend, DoublingGrowsOnlyWhenTheTextReachesTheCapacity)
{
    String four = Make("abc", 4);
    four.Append("x");
    EXPECT_EQ(Text(four), "abcx");
    EXPECT_EQ(four.capacity, 8);
    String five = Make("abc", 5);
    // An unchanged address shows that no new buffer was made: length 4 is still below capacity 5.
    const char* buffer = five.data;
    five.Append("x");
    EXPECT_EQ(five.capacity, 5);
    EXPECT_EQ(five.data, buffer);

    String empty = Make("abc", 4);
    buffer = empty.data;
    empty.Append("");
    EXPECT_EQ(empty.data, buffer);
    EXPECT_EQ(empty.capacity, 4);

    // Length 5, capacity 7, a char and a newline: length 7 needs 14 bytes.
    String line = Make("abcde", 7);
    line.AppendLine('x');
    EXPECT_EQ(Text(line), "abcdex\n");
    EXPECT_EQ(line.capacity, 14);
}

TEST(StringAppend, AppendExactFitsTheNewText)
{
    String s("abc");
    s.AppendExact('x');
    EXPECT_EQ(Text(s), "abcx");
    EXPECT_EQ(s.capacity, 5);
    String v("v=");
    v.AppendExact(2.5);
    EXPECT_EQ(Text(v), "v=2.5");
    EXPECT_EQ(v.capacity, 6);
    // The exact fit also shrinks: appending nothing to "ab" in 100 bytes leaves a capacity of 3.
    String big = Make("ab", 100);
    big.AppendExact("");
    EXPECT_EQ(Text(big), "ab");
    EXPECT_EQ(big.capacity, 3);
    big.AppendExact(String("cd"));
    big.AppendExact(-1);
    EXPECT_EQ(Text(big), "abcd-1");
    EXPECT_EQ(big.capacity, 7);
    const char* buffer = big.data;
    big.AppendExact("");  // the capacity already fits
    EXPECT_EQ(big.data, buffer);
}

TEST(StringAppend, EveryKindOfValue)
{
    String s;
    s.Append(String("a"));
    s.Append("b");
    s.Append('c');
    s.Append(-12);
    s.Append(0.5);
    EXPECT_EQ(Text(s), "abc-120.5");
    String t("x");
    (t += String("y")) += "z";
    t += '!';
    // The int is appended as its decimal text, so this adds the digit 3 and not the character with
    // code 3.
    t += 3;
    String& same = (t += 1e16);
    EXPECT_EQ(&same, &t);
    EXPECT_EQ(Text(t), "xyz!31.e+16");
}

TEST(StringAppend, FirstAndSubstring)
{
    String abc("abc");
    String s("x");
    // A count of 0 means the whole value, and a count past the end is cut to it: 0 adds "abc", 2
    // adds "ab" and 7 adds "abc".
    s.AppendFirst(abc, 0);
    s.AppendFirst("abc", 2);
    s.AppendFirst(abc, 7);
    EXPECT_EQ(Text(s), "xabcababc");
    String t("x");
    t.AppendSubstring(abc, 1, 0);
    t.AppendSubstring("abc", 1, 0);
    t.AppendSubstring("abc", 3, 0);  // the end of an array appends nothing
    t.AppendSubstring(abc, 0, 1);
    t.AppendSubstring("abc", 1, 9);
    EXPECT_EQ(Text(t), "xbcbcabc");

    String keep("keep");
    ExpectErrorUnchanged(keep, kParameterError, [&](String& u) { u.AppendFirst(abc, -1); });
    ExpectErrorUnchanged(keep, kParameterError, [](String& u) { u.AppendFirst("abc", -1); });
    // Position 9 is out of range too, so the parameter error shows that the count is tested before
    // the position.
    ExpectErrorUnchanged(keep, kParameterError, [&](String& u) { u.AppendSubstring(abc, 9, -1); });
    ExpectErrorUnchanged(keep, kParameterError, [](String& u) { u.AppendSubstring("abc", 9, -1); });
    // A String's own length is no valid start, though position 3 of the array "abc" was accepted
    // above.
    ExpectErrorUnchanged(keep, kPositionError, [&](String& u) { u.AppendSubstring(abc, 3, 1); });
    ExpectErrorUnchanged(keep, kPositionError, [&](String& u) { u.AppendSubstring(String(), 0, 0); });
    ExpectErrorUnchanged(keep, kPositionError, [](String& u) { u.AppendSubstring("abc", 4, 0); });
    ExpectErrorUnchanged(keep, kPositionError, [](String& u) { u.AppendSubstring("abc", -1, 0); });
}

TEST(StringAppend, LineWordAndSeparator)
{
    String n("n=");
    n.AppendLine(12);
    EXPECT_EQ(Text(n), "n=12\n");
    n.AppendLine();
    n.AppendLine("a");
    n.AppendLine(String("b"));
    n.AppendLine(0.5);
    EXPECT_EQ(Text(n), "n=12\n\na\nb\n0.5\n");
    String w;
    w.AppendWord(-1);
    w.AppendWord("x");
    w.AppendWord('y');
    w.AppendWord(String("z"));
    w.AppendWord(2.5);
    EXPECT_EQ(Text(w), "-1 x y z 2.5 ");
    String f;
    f.AppendWithSeparator(String("v"), '\t');
    f.AppendWithSeparator("a", '-');
    f.AppendWithSeparator('c', ',');
    f.AppendWithSeparator(7, ';');
    f.AppendWithSeparator(0.25, '|');
    EXPECT_EQ(Text(f), "v\ta-c,7;0.25|");
    // An empty word still gets its blank, which brings the length to the capacity 4 and so doubles
    // it to 8.
    String e = Make("abc", 4);
    e.AppendWord("");
    EXPECT_EQ(Text(e), "abc ");
    EXPECT_EQ(e.capacity, 8);
}

TEST(StringAppend, ItselfGivesTheRightText)
{
    String s("abc");
    s.Append(s);  // capacity 4 is replaced while the value is read
    EXPECT_EQ(Text(s), "abcabc");
    EXPECT_EQ(s.capacity, 12);
    s.Append(s);  // the buffer stays
    EXPECT_EQ(Text(s), "abcabcabcabc");
    String t("xy");
    t.AppendExact(t);
    // The argument points into t's own buffer. Length 4 plus "yxy" and the newline makes 8, beyond
    // capacity 5, so the old bytes must be read before that buffer is released.
    t.AppendLine(t.data + 1);
    EXPECT_EQ(Text(t), "xyxyyxy\n");
    // Capacity 50 keeps these appends in place, where the first byte written lands on the source's
    // terminator; the source's length must therefore be fixed beforehand. The text goes from "abab
    // " to "abab ba" to "abab baaba".
    String u = Make("ab", 50);
    u.AppendWord(u);
    u.AppendSubstring(u, 1, 2);
    u.AppendFirst(u.data, 3);
    EXPECT_EQ(Text(u), "abab baaba");
}
