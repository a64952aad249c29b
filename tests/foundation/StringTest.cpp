// String: construction, storage, errors and the assignment families with the
// capacities that their growth policies give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "String.h"
#include "StringTesting.h"

using Tervalion::String;
using namespace StringTesting;

namespace {

// Checks the three fields together with the terminator behind the text. The capacity counts that
// terminator, so it is at least length + 1.
void ExpectRecord(const String& s, const std::string& text, int capacity)
{
    EXPECT_EQ(Text(s), text);
    EXPECT_EQ(s.length, static_cast<int>(text.size()));
    EXPECT_EQ(s.capacity, capacity);
    EXPECT_EQ(s.data[s.length], '\0');
}

}  // namespace

TEST(StringConstruction, EachConstructorGivesItsTextAndCapacity)
{
    ExpectRecord(String(), "", 1);
    // A number asks for room for that many characters and adds one byte for the terminator, so
    // 1023 gives 1024. Negative numbers count as 0.
    ExpectRecord(String(-5), "", 1);
    ExpectRecord(String(0), "", 1);
    ExpectRecord(String(1023), "", 1024);
    ExpectRecord(String("abc"), "abc", 4);
    ExpectRecord(String(""), "", 1);
    ExpectRecord(String('x'), "x", 2);
    ExpectRecord(String('z', 3), "zzz", 4);
    ExpectRecord(String('z', 0), "", 1);
    ExpectRecord(String(std::string("hello")), "hello", 6);
}

TEST(StringConstruction, NegativeRepeatCountGivesEmptyText)
{
    ExpectRecord(String('z', -4), "", 1);
}

TEST(StringConstruction, CopyKeepsTheSourceBufferSize)
{
    // The copy constructor takes over the capacity as well as the text, unlike operator =, which
    // cuts it to length + 1.
    String big = Make("ab", 1024);
    String copy(big);
    ExpectRecord(copy, "ab", 1024);
    EXPECT_NE(copy.data, big.data);
    // Writing to the copy must leave the source as it was, which proves that the two do not share
    // a buffer.
    copy.SetChar('X', 0);
    EXPECT_EQ(Text(big), "ab");
}

TEST(StringStorage, ClearKeepsTheBuffer)
{
    String s = Make("abc", 10);
    s.Clear();
    ExpectRecord(s, "", 10);
}

TEST(StringStorage, CompactShrinksToTheText)
{
    String s = Make("ab", 1024);
    s.Compact();
    ExpectRecord(s, "ab", 3);
    const char* buffer = s.data;
    // The text already fits exactly, so a second call keeps the buffer and pointers into it stay
    // valid.
    s.Compact();
    EXPECT_EQ(s.data, buffer);
}

TEST(StringStorage, SetCapacityCutsOrKeeps)
{
    String s("abcde");
    // A capacity of 3 leaves room for 2 characters and the terminator, so "abcde" is cut to "ab".
    // Raising the capacity later does not bring the rest back.
    s.SetCapacity(3);
    ExpectRecord(s, "ab", 3);
    const char* buffer = s.data;
    s.SetCapacity(3);
    EXPECT_EQ(s.data, buffer);
    s.SetCapacity(1024);
    ExpectRecord(s, "ab", 1024);
    s.SetCapacity(1);
    ExpectRecord(s, "", 1);
}

TEST(StringStorage, SetCapacityBelowOneIsAParameterError)
{
    String s("abc");
    // The smallest capacity is 1, the terminator alone; 0 and below are refused instead of being
    // raised to 1.
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.SetCapacity(0); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.SetCapacity(-3); });
}

TEST(StringStorage, ReserveGrowsOnlyWhenTheCapacityIsTooSmall)
{
    String s = Make("ab", 10);
    // The argument counts characters without the terminator: 9 needs 10 bytes and fits, 10 needs
    // 11 and grows the buffer to exactly that.
    s.Reserve(9);
    ExpectRecord(s, "ab", 10);
    s.Reserve(-1);
    ExpectRecord(s, "ab", 10);
    s.Reserve(10);
    ExpectRecord(s, "ab", 11);
}

TEST(StringStorage, GetAndSetCharCheckThePosition)
{
    String s("abc");
    EXPECT_EQ(s.GetChar(2), 'c');
    s.SetChar('X', 1);
    EXPECT_EQ(Text(s), "aXc");
    // 3 is the index of the terminator, which can be neither read nor overwritten through these
    // calls.
    for (int pos : {-1, 3}) {
        EXPECT_EQ(Thrown([&] { (void)s.GetChar(pos); }), kPositionError);
        ExpectErrorUnchanged(s, kPositionError, [pos](String& t) { t.SetChar('Y', pos); });
    }
}

TEST(StringErrors, EachErrorThrowsItsText)
{
    EXPECT_EQ(Thrown([] { String::ThrowAllocationError(); }), kAllocationError);
    EXPECT_EQ(Thrown([] { String::ThrowPositionError(); }), kPositionError);
    EXPECT_EQ(Thrown([] { String::ThrowParameterError(); }), kParameterError);
}

TEST(StringErrors, AnImpossibleSizeIsAnAllocationError)
{
    String s("abc");
    // With the terminator this would be 2147483648 bytes, one more than a 32-bit int can hold, so
    // the size has to be caught before it wraps.
    ExpectErrorUnchanged(s, kAllocationError, [](String& t) { t.Reserve(2147483647); });
}

TEST(StringAssignment, OperatorIsAnExactFit)
{
    // The buffer of 1024 bytes is given up for one of 3: assignment by operator shrinks as well as
    // grows.
    String s = Make("", 1024);
    s = "ab";
    ExpectRecord(s, "ab", 3);
    s = String("abcdef");
    ExpectRecord(s, "abcdef", 7);
    s = 'x';
    ExpectRecord(s, "x", 2);
    s = -42;
    ExpectRecord(s, "-42", 4);
    s = 1.5;
    ExpectRecord(s, "1.5", 4);
    String big = Make("q", 100);
    big = 'c';
    ExpectRecord(big, "c", 2);
}

TEST(StringAssignment, AssignGrowsOnly)
{
    String s = Make("", 1024);
    // Assign keeps a buffer that is large enough, which makes it the form for a String that is
    // filled again and again.
    s.Assign("ab");
    ExpectRecord(s, "ab", 1024);

    String fits = Make("", 4);
    fits.Assign("abc");  // length capacity - 1 keeps the buffer
    ExpectRecord(fits, "abc", 4);
    fits.Assign("abcd");  // length equal to the capacity grows to length + 1
    ExpectRecord(fits, "abcd", 5);

    String one;
    one.Assign('c');
    ExpectRecord(one, "c", 2);
    String ten = Make("", 10);
    ten.Assign('c');
    ExpectRecord(ten, "c", 10);

    String n;
    // Ten digits and the terminator need 11 bytes, and the shorter texts that follow stay in that
    // buffer.
    n.Assign(2147483647);
    ExpectRecord(n, "2147483647", 11);
    n.Assign(0.25);
    ExpectRecord(n, "0.25", 11);
    n.Assign(String("xy"));
    ExpectRecord(n, "xy", 11);
}

TEST(StringAssignment, PartialAssignments)
{
    String s;
    // The count decides, not a terminator, so the zero byte in the middle is copied. The check
    // builds std::string with a length, because a plain char pointer would stop after "a".
    s.AssignBytes("a\0b", 3);
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(std::string(s.data, 3), std::string("a\0b", 3));
    EXPECT_EQ(s.capacity, 4);

    String abc("abc");
    struct Case {
        void (*call)(String&, const String&);
        const char* text;
    };
    // A count of 0 means the whole text for AssignFirst and AssignLast, but nothing for
    // AssignSubstring. Counts beyond the end are cut, and a position equal to the length is
    // allowed and gives an empty text.
    const Case cases[] = {
        {[](String& t, const String& v) { t.AssignFirst(v, 0); }, "abc"},
        {[](String& t, const String& v) { t.AssignFirst(v, 2); }, "ab"},
        {[](String& t, const String& v) { t.AssignFirst(v, 9); }, "abc"},
        {[](String& t, const String&) { t.AssignFirst("abc", 1); }, "a"},
        {[](String& t, const String& v) { t.AssignSubstring(v, 1, 5); }, "bc"},
        {[](String& t, const String& v) { t.AssignSubstring(v, 1, 0); }, ""},
        {[](String& t, const String& v) { t.AssignSubstring(v, 3, 1); }, ""},
        {[](String& t, const String&) { t.AssignSubstring("abcdef", 2, 3); }, "cde"},
        {[](String& t, const String& v) { t.AssignFrom(v, 1); }, "bc"},
        {[](String& t, const String& v) { t.AssignFrom(v, 3); }, ""},
        {[](String& t, const String&) { t.AssignFrom("abc", 0); }, "abc"},
        {[](String& t, const String& v) { t.AssignLast(v, 0); }, "abc"},
        {[](String& t, const String& v) { t.AssignLast(v, 2); }, "bc"},
        {[](String& t, const String& v) { t.AssignLast(v, 7); }, "abc"},
        {[](String& t, const String&) { t.AssignLast("abc", 1); }, "c"},
    };
    for (const Case& c : cases) {
        // The target starts with longer text and spare room, so leftover characters or a replaced
        // buffer would show up.
        String t = Make("old text", 20);
        c.call(t, abc);
        ExpectRecord(t, c.text, 20);
    }
    String small;
    small.AssignFrom(abc, 0);
    ExpectRecord(small, "abc", 4);
}

TEST(StringAssignment, PartialAssignmentErrorsLeaveTheStringUnchanged)
{
    String s("keep");
    String abc("abc");
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignBytes("x", -1); });
    ExpectErrorUnchanged(s, kParameterError, [&](String& t) { t.AssignFirst(abc, -1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignFirst("abc", -1); });
    // The count is tested before the position.
    ExpectErrorUnchanged(s, kParameterError, [&](String& t) { t.AssignSubstring(abc, -1, -1); });
    // The source has length 3, so 3 is still a valid start and 4 is the first that fails.
    ExpectErrorUnchanged(s, kPositionError, [&](String& t) { t.AssignSubstring(abc, 4, 1); });
    ExpectErrorUnchanged(s, kPositionError, [&](String& t) { t.AssignSubstring(abc, -1, 1); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignSubstring("abc", 0, -1); });
    ExpectErrorUnchanged(s, kPositionError, [&](String& t) { t.AssignFrom(abc, 4); });
    ExpectErrorUnchanged(s, kPositionError, [](String& t) { t.AssignFrom("abc", -1); });
    ExpectErrorUnchanged(s, kParameterError, [&](String& t) { t.AssignLast(abc, -2); });
    ExpectErrorUnchanged(s, kParameterError, [](String& t) { t.AssignLast("abc", -2); });
}

TEST(StringAssignment, SubstringOfACharArrayNeverReadsPastItsEnd)
{
    char array[] = {'a', 'b', 'c', '\0', 'X', 'Y'};
    String s;
    // The count of 10 is cut at the zero byte, so 'X' and 'Y' behind it are not copied. Position
    // 3, on the zero byte, gives an empty text; position 4 is an error although the array itself
    // goes on.
    s.AssignSubstring(array, 1, 10);
    ExpectRecord(s, "bc", 3);
    s.AssignSubstring(array, 3, 2);
    EXPECT_EQ(Text(s), "");
    ExpectErrorUnchanged(s, kPositionError, [&](String& t) { t.AssignSubstring(array, 4, 1); });
}

TEST(StringAssignment, WordAndSeparatorFormsDouble)
{
    String four = Make("", 4);
    // The added blank makes 4 characters, which need 5 bytes. A capacity of 4 is too small and
    // becomes 2 * 4 = 8, while a capacity of 5 is kept.
    four.AssignWord("abc");
    ExpectRecord(four, "abc ", 8);
    String five = Make("", 5);
    five.AssignWord("abc");
    ExpectRecord(five, "abc ", 5);

    String three = Make("", 3);
    three.AssignWord('x');
    ExpectRecord(three, "x ", 3);
    String two = Make("", 2);
    two.AssignWord('x');
    ExpectRecord(two, "x ", 4);

    String s;
    s.AssignWord(-7);
    ExpectRecord(s, "-7 ", 6);
    s.AssignWord(String("q"));
    ExpectRecord(s, "q ", 6);
    s.AssignWithSeparator(2.5, '\t');
    ExpectRecord(s, "2.5\t", 6);
    // "name-" and its terminator take exactly the 6 bytes that "-7 " left behind, so nothing
    // grows.
    s.AssignWithSeparator("name", '-');
    ExpectRecord(s, "name-", 6);
    s.AssignWithSeparator('c', ',');
    EXPECT_EQ(Text(s), "c,");
    s.AssignWithSeparator(12, ';');
    EXPECT_EQ(Text(s), "12;");
    s.AssignWithSeparator(String("v"), ':');
    EXPECT_EQ(Text(s), "v:");
}

TEST(StringAssignment, PadToFillsWithBlanks)
{
    String s("ab");
    // With false the blanks go behind the text, with true in front of it. A width below the
    // length, negative ones included, changes nothing.
    s.PadTo(5, false);
    ExpectRecord(s, "ab   ", 6);
    String t = Make("ab", 10);
    t.PadTo(5, true);
    ExpectRecord(t, "   ab", 10);
    String u("abc");
    u.PadTo(2, true);
    ExpectRecord(u, "abc", 4);
    u.PadTo(-1, false);
    ExpectRecord(u, "abc", 4);
}

TEST(StringAssignment, FromItselfGivesTheRightText)
{
    String s = Make("abcdef", 64);
    s = s;
    ExpectRecord(s, "abcdef", 7);  // exact fit, copied before the buffer is replaced
    s.Assign(s);
    EXPECT_EQ(Text(s), "abcdef");
    // Source and target are the same buffer and overlap, so the characters have to be moved in a
    // way that allows for it.
    s.AssignFrom(s, 2);
    EXPECT_EQ(Text(s), "cdef");
    // A pointer into the String's own buffer is a valid source: from "cdef" it points at "def",
    // and the first 2 characters are "de".
    s.AssignFirst(s.data + 1, 2);
    EXPECT_EQ(Text(s), "de");

    String w("abc");
    w.AssignWord(w);  // capacity 4 is too small: the buffer is replaced
    ExpectRecord(w, "abc ", 8);
    // Here the capacity of 8 suffices, so "bc " is shifted within the same buffer before the
    // separator goes behind it.
    w.AssignWithSeparator(w.data + 1, '|');
    EXPECT_EQ(Text(w), "bc |");

    String big = Make("xyz", 100);
    // The source lies in the very buffer that the exact fit replaces, so it has to be copied
    // before that buffer is released.
    big = big.data + 1;
    ExpectRecord(big, "yz", 3);
    String sub = Make("hello", 100);
    sub.AssignSubstring(sub, 1, 3);
    EXPECT_EQ(Text(sub), "ell");
    sub.AssignLast(sub.data, 2);
    EXPECT_EQ(Text(sub), "ll");
}
