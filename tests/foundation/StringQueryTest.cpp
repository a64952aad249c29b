// String: tests, searches, extraction and concatenation.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "String.h"
#include "StringTesting.h"

using Tervalion::String;
using namespace StringTesting;

// The second text holds the six characters that isspace accepts in the C locale. An empty text and
// one made of blanks alone both give false, and a single 'x' between blanks is enough for true.
TEST(StringQuery, HasNonBlank)
{
    EXPECT_FALSE(String("").HasNonBlank());
    EXPECT_FALSE(String(" \t \n\v\f\r").HasNonBlank());
    EXPECT_TRUE(String("  x  ").HasNonBlank());
}

TEST(StringQuery, StartsEndsAndContains)
{
    String abc("abc");
    String empty;
    EXPECT_TRUE(abc.StartsWith(""));
    EXPECT_TRUE(empty.StartsWith(""));
    EXPECT_TRUE(abc.StartsWith(String("ab")));
    EXPECT_FALSE(abc.StartsWith("abcd"));
    EXPECT_FALSE(abc.StartsWith("b"));
    EXPECT_TRUE(abc.StartsWith('a'));
    EXPECT_FALSE(empty.StartsWith('a'));

    EXPECT_FALSE(abc.EndsWith("abc"));  // a text does not end with itself
    EXPECT_FALSE(abc.EndsWith(String("abc")));
    EXPECT_TRUE(abc.EndsWith("bc"));
    EXPECT_TRUE(abc.EndsWith(""));
    // The ending has to be shorter than the text: "" ends "abc" because 0 < 3, but not an empty
    // text, since 0 < 0 fails. StartsWith has no such rule.
    EXPECT_FALSE(empty.EndsWith(""));
    EXPECT_FALSE(abc.EndsWith("xabc"));
    EXPECT_TRUE(abc.EndsWith('c'));
    EXPECT_FALSE(empty.EndsWith('c'));

    // An empty pattern is not contained, although the same text starts and ends with it. IsIn is
    // no mirror of this: an empty text counts as being in "anything".
    EXPECT_FALSE(abc.Contains(""));
    EXPECT_TRUE(abc.Contains("bc"));
    EXPECT_TRUE(abc.Contains(String("b")));
    EXPECT_FALSE(abc.Contains("cb"));
    EXPECT_TRUE(abc.Contains('c'));
    // The terminator is not part of the text here, while IndexOf and Find do report it.
    EXPECT_FALSE(abc.Contains('\0'));

    EXPECT_TRUE(empty.IsIn("anything"));
    EXPECT_TRUE(abc.IsIn("xxabcxx"));
    EXPECT_FALSE(abc.IsIn("ab"));
}

TEST(StringQuery, MatchesAtChecksThePosition)
{
    String s("abcd");
    EXPECT_TRUE(s.MatchesAt("cd", 2));
    EXPECT_TRUE(s.MatchesAt(String(""), 3));
    EXPECT_FALSE(s.MatchesAt("cde", 2));
    EXPECT_FALSE(s.MatchesAt("cx", 2));
    EXPECT_TRUE(s.MatchesAt('d', 3));
    EXPECT_FALSE(s.MatchesAt('d', 2));
    // Valid positions run from 0 to length - 1. Here 4 is the length, so it throws just as -1
    // does, where Find would return false.
    for (int pos : {-1, 4}) {
        EXPECT_EQ(Thrown([&] { (void)s.MatchesAt("d", pos); }), kPositionError);
        EXPECT_EQ(Thrown([&] { (void)s.MatchesAt(String("d"), pos); }), kPositionError);
        EXPECT_EQ(Thrown([&] { (void)s.MatchesAt('d', pos); }), kPositionError);
    }
    // An empty text has no valid position, so even the empty pattern throws at 0.
    EXPECT_EQ(Thrown([] { (void)String().MatchesAt("", 0); }), kPositionError);
}

TEST(StringQuery, IndexSearches)
{
    String s("abcabc");
    EXPECT_EQ(s.IndexOf("bc"), 1);
    EXPECT_EQ(s.IndexOf(String("")), 0);
    EXPECT_EQ(s.IndexOf("x"), -1);
    EXPECT_EQ(s.IndexOf('c'), 2);
    // Searching for '\0' finds the terminator, whose index is the length, 6.
    EXPECT_EQ(s.IndexOf('\0'), 6);
    EXPECT_EQ(s.IndexOf('z'), -1);
    EXPECT_EQ(s.LastIndexOf("bc"), 4);
    EXPECT_EQ(s.LastIndexOf(String("abcabc")), 0);
    EXPECT_EQ(s.LastIndexOf("x"), -1);
    EXPECT_EQ(s.LastIndexOf('a'), 3);
    EXPECT_EQ(s.LastIndexOf('z'), -1);
    String abc("abc");
    // The last index of "" is that of the last character, length - 1, and not the length. For an
    // empty text the same rule gives -1, which reads as not found.
    EXPECT_EQ(abc.LastIndexOf(""), 2);
    EXPECT_EQ(abc.LastIndexOf("abcd"), -1);
    EXPECT_EQ(String().LastIndexOf(""), -1);
    EXPECT_EQ(String().LastIndexOf('a'), -1);
}

TEST(StringQuery, FindMovesTheCursorForwards)
{
    String s("abcabc");
    // The cursor is both the start of the search and its result. The "bc" at 1 lies before 2, so
    // the match is the one at 4; a failed search leaves the cursor where it was.
    int pos = 2;
    EXPECT_TRUE(s.Find("bc", pos));
    EXPECT_EQ(pos, 4);
    pos = 5;
    EXPECT_FALSE(s.Find(String("bc"), pos));
    EXPECT_EQ(pos, 5);
    // A cursor on the length or below 0 is out of range and gives false without throwing.
    pos = 6;
    EXPECT_FALSE(s.Find("c", pos));
    EXPECT_EQ(pos, 6);
    pos = -1;
    EXPECT_FALSE(s.Find('a', pos));
    EXPECT_EQ(pos, -1);
    pos = 1;
    EXPECT_TRUE(s.Find('a', pos));
    EXPECT_EQ(pos, 3);
    pos = 2;
    EXPECT_TRUE(s.Find("", pos));
    EXPECT_EQ(pos, 2);
    // A hit on the terminator puts the cursor on 6, from where the search for "c" above finds
    // nothing.
    pos = 2;
    EXPECT_TRUE(s.Find('\0', pos));
    EXPECT_EQ(pos, 6);
    pos = 4;
    EXPECT_FALSE(s.Find('a', pos));
    EXPECT_EQ(pos, 4);
}

TEST(StringQuery, FindBackwardMovesTheCursorBackwards)
{
    String s("abcabc");
    // -1 stands for the last character, so the search begins at 5 and goes down.
    int pos = -1;
    EXPECT_TRUE(s.FindBackward("bc", pos));
    EXPECT_EQ(pos, 4);
    pos = -1;
    EXPECT_FALSE(s.FindBackward(String("x"), pos));
    EXPECT_EQ(pos, 5);  // the replaced -1 stays
    // Other negative cursors are not replaced; the search fails and leaves them as they are.
    pos = -2;
    EXPECT_FALSE(s.FindBackward("bc", pos));
    EXPECT_EQ(pos, -2);
    pos = 1;
    EXPECT_TRUE(s.FindBackward("bc", pos));  // the occurrence at 1 runs past pos
    EXPECT_EQ(pos, 1);
    pos = 0;
    EXPECT_FALSE(s.FindBackward("bc", pos));
    EXPECT_EQ(pos, 0);
    // The length is not pulled back to the last index, so a caller who wants the whole text passes
    // -1 or length - 1.
    pos = 6;
    EXPECT_FALSE(s.FindBackward('a', pos));
    EXPECT_EQ(pos, 6);
    pos = 5;
    EXPECT_TRUE(s.FindBackward('a', pos));
    EXPECT_EQ(pos, 3);
    pos = -1;
    EXPECT_FALSE(s.FindBackward("abcabcx", pos));
    EXPECT_EQ(pos, 5);
    pos = -1;
    EXPECT_FALSE(String().FindBackward('a', pos));
    EXPECT_EQ(pos, -1);
}

TEST(StringQuery, NewCharArray)
{
    String s("abc");
    // The array belongs to the caller and must be released with delete[]; the unique_ptr does so
    // once the text is copied out.
    auto text = [](char* array) {
        std::unique_ptr<char[]> owned(array);
        return std::string(owned.get());
    };
    EXPECT_EQ(text(s.NewCharArray()), "abc");
    // With one argument the count is an upper limit, and 0 gives an empty array.
    EXPECT_EQ(text(s.NewCharArray(0)), "");
    EXPECT_EQ(text(s.NewCharArray(2)), "ab");
    EXPECT_EQ(text(s.NewCharArray(9)), "abc");
    // With two arguments the position comes first, and a count of 0 means everything from there
    // on: "bc" from index 1.
    EXPECT_EQ(text(s.NewCharArray(1, 0)), "bc");
    EXPECT_EQ(text(s.NewCharArray(1, 1)), "b");
    EXPECT_EQ(text(s.NewCharArray(1, 5)), "bc");
    EXPECT_EQ(Thrown([&] { delete[] s.NewCharArray(-1); }), kParameterError);
    // Both arguments are bad here, and the parameter error shows that the count is tested first.
    EXPECT_EQ(Thrown([&] { delete[] s.NewCharArray(-1, -1); }), kParameterError);
    EXPECT_EQ(Thrown([&] { delete[] s.NewCharArray(3, 1); }), kPositionError);
    EXPECT_EQ(Thrown([&] { delete[] s.NewCharArray(-1, 1); }), kPositionError);
}

TEST(StringQuery, CopyTo)
{
    String s("abcd");
    char buffer[8];
    // The '#' fill makes a missing terminator visible: without one, the third byte after "ab" is
    // still '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(s.CopyTo(buffer, 0, true), buffer);
    EXPECT_STREQ(buffer, "abcd");
    std::memset(buffer, '#', sizeof buffer);
    s.CopyTo(buffer, 2, false);
    EXPECT_EQ(std::string(buffer, 3), "ab#");
    std::memset(buffer, '#', sizeof buffer);
    // The count comes before the position here, the reverse of NewCharArray. A count of 0 means
    // the rest of the text, and 7 from index 2 is cut to the 2 characters left.
    s.CopyTo(buffer, 2, 1, true);
    EXPECT_STREQ(buffer, "bc");
    s.CopyTo(buffer, 0, 1, true);
    EXPECT_STREQ(buffer, "bcd");
    s.CopyTo(buffer, 7, 2, true);
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(Thrown([&] { s.CopyTo(buffer, -1, true); }), kParameterError);
    EXPECT_EQ(Thrown([&] { s.CopyTo(buffer, -1, 9, true); }), kParameterError);
    EXPECT_EQ(Thrown([&] { s.CopyTo(buffer, 1, 4, true); }), kPositionError);
}

TEST(StringQuery, ConcatenationGivesAnExactFit)
{
    // The large capacity shows that a sum does not inherit its operand's buffer size: "abbc" gets
    // 5 bytes, not 100.
    String ab = Make("ab", 100);
    String bc("bc");
    const struct {
        String joined;
        const char* text;
    } cases[] = {
        {ab + bc, "abbc"}, {ab + "cd", "abcd"}, {ab + 'x', "abx"},   {ab + -12, "ab-12"}, {ab + 1.5, "ab1.5"},
        {"x-" + bc, "x-bc"}, {'x' + bc, "xbc"}, {12 + ab, "12ab"}, {0.25 + ab, "0.25ab"}, {String() + "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.joined), c.text);
        EXPECT_EQ(c.joined.capacity, c.joined.length + 1) << c.text;
    }
    EXPECT_EQ(Text(ab), "ab");
    EXPECT_EQ(ab.capacity, 100);
}

TEST(StringQuery, TablesOrderKeysByteWise)
{
    std::map<String, int> table;
    // The keys go in out of order, so "1234" can come only from the comparison. Bytes compare as
    // unsigned: 'B' is 0x42, 'b' 0x62, and 0xe9 comes last, where a signed char would put it
    // first. A prefix sorts before the longer key, "b" before "ba".
    table[String("b")] = 2;
    table[String("B")] = 1;
    table[String("\xe9")] = 4;
    table[String("ba")] = 3;
    std::string order;
    for (const auto& entry : table)
        order += std::to_string(entry.second);
    EXPECT_EQ(order, "1234");
    EXPECT_EQ(table.count(String("b")), 1u);
}
