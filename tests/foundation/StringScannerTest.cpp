/*
 * Drives a scanner that walks one cursor over a text and hands out words, fields, lines, wrapped
 * pieces and single characters. The calls share that cursor, so each expectation depends on the
 * calls before it, and the tests check its index as well as the returned text. Reads that fill a
 * target return false at the end of the text and clear the target without giving up its buffer. A
 * scanner made from a String follows that String, while one made from a char array works on a
 * copy; SetText and Rewind both put the cursor back at the start.
 */
#include "StringScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringTesting.h"

using StringTesting::Text;
using Tervalion::String;
using Tervalion::StringScanner;

namespace {

// The cursor's index: the length of the text consumed so far.
int Position(StringScanner& scanner)
{
    // GetConsumed copies the text before the cursor and leaves the cursor alone, so this can be
    // called between any two steps of a test.
    String consumed;
    scanner.GetConsumed(consumed);
    return consumed.length;
}

}  // namespace

TEST(StringScannerTest, WordsAndUnreading)
{
    String text("  alpha beta");
    StringScanner scanner(text);
    String word;
    ASSERT_TRUE(scanner.NextWord(word));
    EXPECT_EQ(Text(word), "alpha");
    EXPECT_EQ(Position(scanner), 8);   // on the 'b': the ending blank is stepped over
    scanner.UnreadWord();
    // Unreading goes back over the blank at 7 and the word to its first letter at 2, not to the
    // blanks in front of it.
    EXPECT_EQ(Position(scanner), 2);
    ASSERT_TRUE(scanner.NextWord(word));
    EXPECT_EQ(Text(word), "alpha");
    ASSERT_TRUE(scanner.NextWord(word));
    EXPECT_EQ(Text(word), "beta");
    // The last word has no ending blank to step over, so the cursor stops on the length: 2 + 5 + 1
    // + 4 = 12.
    EXPECT_EQ(Position(scanner), 12);
    // A word that ended at the end is unread to its first character too.
    scanner.UnreadWord();
    EXPECT_EQ(Position(scanner), 8);
    EXPECT_EQ(scanner.NextWord(), "beta");
    // The failed read clears the target, so the old "beta" cannot be taken for a new word.
    EXPECT_FALSE(scanner.NextWord(word));
    EXPECT_EQ(word.length, 0);
    EXPECT_STREQ(word.data, "");
}

TEST(StringScannerTest, WordEdges)
{
    StringScanner blanks(" \t\n\r\v\f ");
    // The search for a word uses up the blanks even when none follows, which leaves the cursor at
    // the end, 7.
    EXPECT_EQ(blanks.NextWord(), "");
    EXPECT_EQ(Position(blanks), 7);

    // At the start of a text that begins with a blank, unreading steps forward one.
    StringScanner leading("  ab");
    leading.UnreadWord();
    EXPECT_EQ(Position(leading), 1);

    // A character with the top bit set belongs to the word.
    StringScanner high("a\xe9z b");
    // The hex escape ends before 'z' because 'z' is no hex digit; a letter from a to f there would
    // be read as part of it.
    EXPECT_EQ(high.NextWord(), "a\xe9z");
}

TEST(StringScannerTest, SkipWords)
{
    StringScanner scanner("ab cd");
    EXPECT_TRUE(scanner.SkipWords(0));
    EXPECT_EQ(Position(scanner), 0);
    // SkipWords stops on the blank behind the word, at 2, whereas NextWord would step over it to
    // 3. The next read skips leading blanks, so it gets "cd" either way.
    EXPECT_TRUE(scanner.SkipWords(1));
    EXPECT_EQ(Position(scanner), 2);   // on the blank after "ab"
    EXPECT_EQ(scanner.NextWord(), "cd");

    StringScanner few("  one two  ");
    // There are two words for a count of three: the result is false and the cursor has run through
    // the trailing blanks to the end, 11.
    EXPECT_FALSE(few.SkipWords(3));
    EXPECT_EQ(Position(few), 11);
    StringScanner all("one two three");
    // A negative count skips to the end of the text, and the result is false as for a count that
    // was not met.
    EXPECT_FALSE(all.SkipWords(-1));
    EXPECT_EQ(Position(all), 13);
    StringScanner exact("one two");
    // A count that is met exactly gives true even though the cursor is then at the end.
    EXPECT_TRUE(exact.SkipWords(2));
    EXPECT_EQ(Position(exact), 7);
}

TEST(StringScannerTest, Fields)
{
    StringScanner scanner("a,,b,");
    String field;
    std::vector<std::string> fields;
    std::vector<int> positions;
    // The cursor lands behind the delimiter after each field: 2, 3 and 5. The empty field between
    // the two commas is returned, but the final comma opens no further field, since the cursor is
    // then already at the end.
    while (scanner.NextField(field, ',')) {
        fields.push_back(Text(field));
        positions.push_back(Position(scanner));
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(positions, (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(field.length, 0);

    // Blanks stay in a field.
    StringScanner blanks(" x y ;z");
    ASSERT_TRUE(blanks.NextField(field, ';'));
    EXPECT_EQ(Text(field), " x y ");
}

TEST(StringScannerTest, UnreadField)
{
    StringScanner scanner("a,,c");
    String field;
    ASSERT_TRUE(scanner.NextField(field, ','));
    ASSERT_TRUE(scanner.NextField(field, ','));
    EXPECT_EQ(Text(field), "");
    // The cursor is at 3, behind the second comma. Going back to 2 puts it where the empty field
    // began, so the next read gives "" again.
    scanner.UnreadField(',');
    EXPECT_EQ(Position(scanner), 2);   // on the second ','
    ASSERT_TRUE(scanner.NextField(field, ','));
    EXPECT_EQ(Text(field), "");
    ASSERT_TRUE(scanner.NextField(field, ','));
    EXPECT_EQ(Text(field), "c");
    // "c" ended at the end of the text without a delimiter, so unreading goes from 4 back to its
    // first character at 3.
    scanner.UnreadField(',');
    EXPECT_EQ(Position(scanner), 3);

    // Unreading an empty first field stays just after the first delimiter.
    StringScanner leading(",x");
    ASSERT_TRUE(leading.NextField(field, ','));
    EXPECT_EQ(Position(leading), 1);
    leading.UnreadField(',');
    EXPECT_EQ(Position(leading), 1);
}

TEST(StringScannerTest, SkipFieldsAndLines)
{
    StringScanner twoFields("a,b");
    // The second field has no delimiter behind it, so the skip runs to the end and gives false.
    // SkipWords differs: two words out of "one two" give true.
    EXPECT_FALSE(twoFields.SkipFields(',', 2));
    EXPECT_EQ(Position(twoFields), 3);

    StringScanner three("a,b,c");
    EXPECT_TRUE(three.SkipFields(',', 0));
    EXPECT_EQ(Position(three), 0);
    // Two delimiters are passed and the cursor stands on 'c', index 4.
    EXPECT_TRUE(three.SkipFields(',', 2));
    EXPECT_EQ(Position(three), 4);
    StringScanner all("a,b,c");
    // As with words, a negative count runs to the end and gives false.
    EXPECT_FALSE(all.SkipFields(',', -1));
    EXPECT_EQ(Position(all), 5);

    StringScanner lines("one\ntwo\nthree");
    EXPECT_TRUE(lines.SkipLines(2));
    String line;
    ASSERT_TRUE(lines.NextLine(line));
    EXPECT_EQ(Text(line), "three");
}

TEST(StringScannerTest, Lines)
{
    // Only '\n' ends a line, so "\r" stays at the end of the first one. The second '\n' gives an
    // empty line with a true result, which is how a caller tells it from the end of the text.
    StringScanner scanner("x\r\n\ny");
    String line;
    ASSERT_TRUE(scanner.NextLine(line));
    EXPECT_EQ(Text(line), "x\r");
    ASSERT_TRUE(scanner.NextLine(line));
    EXPECT_EQ(Text(line), "");
    ASSERT_TRUE(scanner.NextLine(line));
    EXPECT_EQ(Text(line), "y");
    EXPECT_FALSE(scanner.NextLine(line));
    EXPECT_EQ(line.length, 0);
}

TEST(StringScannerTest, CarriageReturnStaysInTheLine)
{
    StringScanner scanner("x\r\ny");
    String line;
    ASSERT_TRUE(scanner.NextLine(line));
    EXPECT_EQ(Text(line), "x\r");
    // The cursor has passed 'x', '\r' and '\n'.
    EXPECT_EQ(Position(scanner), 3);
    ASSERT_TRUE(scanner.NextLine(line));
    EXPECT_EQ(Text(line), "y");
    EXPECT_FALSE(scanner.NextLine(line));
}

TEST(StringScannerTest, CursorMoves)
{
    StringScanner scanner("abc");
    // The move is made in full, yet the result is false: it tells whether the cursor stands on a
    // character afterwards, and 3 is the end.
    EXPECT_FALSE(scanner.MoveForward(3));
    EXPECT_EQ(Position(scanner), 3);
    EXPECT_TRUE(scanner.MoveBack(3));
    EXPECT_EQ(Position(scanner), 0);
    EXPECT_FALSE(scanner.MoveBack(1));
    EXPECT_EQ(Position(scanner), 0);
    EXPECT_TRUE(scanner.MoveForward(2));
    EXPECT_EQ(Position(scanner), 2);
    // A move that is too long stops at the start and gives false; it is not refused.
    EXPECT_FALSE(scanner.MoveBack(5));
    EXPECT_EQ(Position(scanner), 0);

    EXPECT_TRUE(scanner.SetPosition(1));
    // SetPosition accepts 0 to length - 1. The end, 3, is refused although MoveForward can reach
    // it, and a refused call leaves the cursor at 1.
    EXPECT_FALSE(scanner.SetPosition(3));
    EXPECT_FALSE(scanner.SetPosition(-1));
    EXPECT_EQ(Position(scanner), 1);
    EXPECT_TRUE(scanner.SetPosition(0));
    EXPECT_EQ(Position(scanner), 0);
}

TEST(StringScannerTest, SkipToAndBlanks)
{
    StringScanner scanner("ab  cd");
    EXPECT_TRUE(scanner.SkipTo('a'));   // already there
    EXPECT_EQ(Position(scanner), 0);
    EXPECT_TRUE(scanner.SkipTo(' '));
    EXPECT_EQ(Position(scanner), 2);
    EXPECT_TRUE(scanner.SkipBlanks());
    EXPECT_EQ(Position(scanner), 4);
    // A character that is not found takes the cursor to the end, unlike SeekTo, which leaves it in
    // place on failure.
    EXPECT_FALSE(scanner.SkipTo('x'));
    EXPECT_EQ(Position(scanner), 6);
    EXPECT_FALSE(scanner.SkipBlanks());

    StringScanner nul("ab");
    // The terminator does not count as a match, so the search for '\0' fails at the end like any
    // other.
    EXPECT_FALSE(nul.SkipTo('\0'));
    EXPECT_EQ(Position(nul), 2);
}

TEST(StringScannerTest, Characters)
{
    StringScanner scanner(" \tx\xe9");
    char ch = 'q';
    EXPECT_TRUE(scanner.NextNonBlank(ch));
    EXPECT_EQ(ch, 'x');
    EXPECT_EQ(Position(scanner), 3);
    // 0xe9 is 233, and as a signed 8-bit char 233 - 256 = -23. The expected value depends on plain
    // char being signed.
    EXPECT_EQ(scanner.NextChar(), -23);   // a signed char widened to int
    // At the end the output character is set to '\0', so the earlier 'x' does not survive a failed
    // call.
    EXPECT_FALSE(scanner.NextNonBlank(ch));
    EXPECT_EQ(ch, '\0');
    EXPECT_EQ(Position(scanner), 4);
}

TEST(StringScannerTest, PiecesAndRest)
{
    StringScanner scanner("abcdef");
    String piece;
    // A count of 0 succeeds with an empty piece while text is left; at the end, even a positive
    // count fails.
    ASSERT_TRUE(scanner.NextChars(piece, 0));
    EXPECT_EQ(Text(piece), "");
    ASSERT_TRUE(scanner.NextChars(piece, 4));
    EXPECT_EQ(Text(piece), "abcd");
    String consumed;
    scanner.GetConsumed(consumed);
    EXPECT_EQ(Text(consumed), "abcd");
    EXPECT_EQ(scanner.TakeRest(), "ef");
    EXPECT_EQ(Position(scanner), 6);
    EXPECT_FALSE(scanner.NextChars(piece, 4));
    EXPECT_EQ(piece.length, 0);
    EXPECT_FALSE(scanner.TakeRest(piece));
    EXPECT_EQ(scanner.TakeRest(), "");

    StringScanner rest("x y z");
    rest.MoveForward(2);
    ASSERT_TRUE(rest.TakeRest(piece));
    EXPECT_EQ(Text(piece), "y z");
    StringScanner shortText("ab");
    // Fewer characters than asked for is still a success, and the piece is what was left.
    ASSERT_TRUE(shortText.NextChars(piece, 5));
    EXPECT_EQ(Text(piece), "ab");
}

TEST(StringScannerTest, TestsAndSeeks)
{
    StringScanner scanner("ab ab");
    // An empty pattern matches nowhere here, in contrast to StartsWith on a String, which accepts
    // it.
    EXPECT_FALSE(scanner.IsAt(""));
    EXPECT_FALSE(scanner.IsAt(String()));
    EXPECT_TRUE(scanner.IsAt("ab"));
    EXPECT_TRUE(scanner.IsAt(String("ab a")));
    EXPECT_FALSE(scanner.IsAt("ab ab "));

    ASSERT_TRUE(scanner.SetPosition(3));
    EXPECT_TRUE(scanner.SeekTo("ab"));   // searched from the start of the text
    EXPECT_EQ(Position(scanner), 0);
    // The four failing seeks below leave the cursor at 4, so a caller can try one pattern after
    // another from the same place.
    ASSERT_TRUE(scanner.SetPosition(4));
    EXPECT_FALSE(scanner.SeekTo("abc"));
    EXPECT_FALSE(scanner.SeekTo(""));
    EXPECT_FALSE(scanner.SeekTo('\0'));
    EXPECT_FALSE(scanner.SeekTo('z'));
    EXPECT_EQ(Position(scanner), 4);
    EXPECT_TRUE(scanner.SeekTo(String("b a")));
    EXPECT_EQ(Position(scanner), 1);
    EXPECT_TRUE(scanner.SeekTo(' '));
    EXPECT_EQ(Position(scanner), 2);
}

TEST(StringScannerTest, WrappedLines)
{
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> pieces;
    };
    // No character is lost: the pieces of a case joined together give its text again. A piece ends
    // behind the last blank within the width, or at the width if there is none: for "one two three
    // four" and 8, the second piece looks at "three fo" and ends after "three ". Blanks standing
    // at the width are added as well, so "aaaa " has 5 characters at width 4.
    const Case cases[] = {
        {"aaaa bb", 4, {"aaaa ", "bb"}},
        {"aa bbbbb", 4, {"aa ", "bbbb", "b"}},
        {"abcdefg", 4, {"abcd", "efg"}},
        {"ab\ncdef", 4, {"ab\n", "cdef"}},
        // A newline exactly at the width still ends the piece after it.
        {"abcd\nef", 4, {"abcd\n", "ef"}},
        // Blanks at the width, newlines included, all go into the piece.
        {"abcd  \n  ef", 4, {"abcd  \n  ", "ef"}},
        // The first character is never taken as the break.
        {" bcdefg", 4, {" bcd", "efg"}},
        {"one two three four", 8, {"one two ", "three ", "four"}},
    };
    for (const Case& c : cases) {
        StringScanner scanner(c.text);
        String piece;
        std::vector<std::string> pieces;
        while (scanner.NextWrappedLine(piece, c.width))
            pieces.push_back(Text(piece));
        EXPECT_EQ(pieces, c.pieces) << c.text;
        EXPECT_EQ(piece.length, 0);
    }
}

// Targets grow by the doubling rule: a new buffer of 2n bytes when the
// capacity is not larger than n, kept for every shorter piece.
TEST(StringScannerTest, TargetsGrowByDoubling)
{
    StringScanner scanner("alpha be gammadelta");
    String word;
    ASSERT_EQ(word.capacity, 1);
    ASSERT_TRUE(scanner.NextWord(word));
    // "alpha" has 5 characters and the capacity was 1, so the new buffer has 2 * 5 bytes.
    EXPECT_EQ(word.capacity, 10);
    const char* buffer = word.data;
    ASSERT_TRUE(scanner.NextWord(word));
    EXPECT_EQ(word.data, buffer);
    EXPECT_EQ(word.capacity, 10);
    ASSERT_TRUE(scanner.NextWord(word));   // 10 characters: capacity 10 is not larger
    EXPECT_EQ(Text(word), "gammadelta");
    EXPECT_EQ(word.capacity, 20);
}

// Every operation that fills a target uses the doubling rule, and a target
// cleared at the end keeps its buffer.
TEST(StringScannerTest, EveryFillingOperationDoubles)
{
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        bool (*take)(StringScanner&, String&);
        const char* piece;   // what a fresh scanner on the text gives
    };
    const Case cases[] = {
        {"NextWord", [](StringScanner& s, String& out) { return s.NextWord(out); }, "abc"},
        {"NextField", [](StringScanner& s, String& out) { return s.NextField(out, 'd'); }, "abc "},
        {"NextChars", [](StringScanner& s, String& out) { return s.NextChars(out, 5); }, "abc d"},
        {"NextLine", [](StringScanner& s, String& out) { return s.NextLine(out); }, "abc def"},
        {"TakeRest", [](StringScanner& s, String& out) { return s.TakeRest(out); }, "abc def\nx"},
        {"NextWrappedLine", [](StringScanner& s, String& out) { return s.NextWrappedLine(out, 5); },
         "abc "},
        {"GetConsumed",
         [](StringScanner& s, String& out) {
             // A fresh scanner has consumed nothing, so the cursor is first moved over "abc " to
             // give GetConsumed a piece to copy. The fixed true fits it to the signature of the
             // other entries.
             s.MoveForward(4);
             s.GetConsumed(out);
             return true;
         },
         "abc "},
    };
    for (const Case& c : cases) {
        StringScanner scanner("abc def\nx");
        String out;
        ASSERT_TRUE(c.take(scanner, out)) << c.name;
        EXPECT_EQ(Text(out), c.piece) << c.name;
        // The length comes from the expected text and not from the scanner's output, so the
        // capacity check is independent of what was read.
        const int n = static_cast<int>(std::string(c.piece).size());
        EXPECT_EQ(out.capacity, 2 * n) << c.name;

        // A target larger than the piece keeps its buffer.
        String big(40);
        const char* buffer = big.data;
        StringScanner again("abc def\nx");
        ASSERT_TRUE(c.take(again, big)) << c.name;
        EXPECT_EQ(big.data, buffer) << c.name;
        // A String built for 40 characters has 41 bytes, one for the terminator, and the short
        // piece leaves that unchanged.
        EXPECT_EQ(big.capacity, 41) << c.name;
    }

    // At the end the target is cleared, its buffer kept.
    StringScanner done("");
    String out(7);
    // Assign does not shrink, so "old" sits in the buffer of 8 bytes that the checks below expect
    // to find again.
    out.Assign("old");
    const char* buffer = out.data;
    EXPECT_FALSE(done.NextWord(out));
    EXPECT_FALSE(done.NextField(out, ','));
    EXPECT_FALSE(done.NextChars(out, 2));
    EXPECT_FALSE(done.NextLine(out));
    EXPECT_FALSE(done.TakeRest(out));
    EXPECT_FALSE(done.NextWrappedLine(out, 3));
    EXPECT_EQ(out.length, 0);
    EXPECT_EQ(out.data, buffer);
    EXPECT_EQ(out.capacity, 8);
}

TEST(StringScannerTest, OwnedCopyAndSetText)
{
    char source[] = "one two";
    StringScanner owned(source);
    source[0] = 'X';   // the scanner walks its own copy
    EXPECT_EQ(owned.NextWord(), "one");

    String other("three four");
    // The scanner leaves its own copy and walks the String given here, starting at index 0.
    owned.SetText(other);
    EXPECT_EQ(Position(owned), 0);
    EXPECT_EQ(owned.NextWord(), "three");
}

// The file reader may replace the buffer of the line being scanned when the
// line grows; Rewind puts the cursor on the text's current buffer.
TEST(StringScannerTest, RewindFollowsAReplacedBuffer)
{
    String line("AF read1 U 1");
    StringScanner scanner(line);
    EXPECT_EQ(scanner.NextWord(), "AF");
    const char* oldBuffer = line.data;
    // Operator = fits the buffer to the new text, so the 13 bytes of the old line are replaced.
    // The cursor still belongs to the old buffer, which is why Rewind comes before the next read.
    line = "RD read2.ab1 700 0 0 with a much longer line than before";
    // Without a new buffer the rest of the test would prove nothing, hence the assertion.
    ASSERT_NE(line.data, oldBuffer);
    scanner.Rewind();
    EXPECT_EQ(Position(scanner), 0);
    EXPECT_EQ(scanner.NextWord(), "RD");
    EXPECT_TRUE(scanner.SkipWords(1));
    EXPECT_EQ(scanner.NextWord(), "700");
}

// Caller limits are guards: nothing moves past the ends and nothing fails.
TEST(StringScannerTest, CallerLimitsAreGuarded)
{
    StringScanner scanner("abc");
    ASSERT_TRUE(scanner.MoveForward(1));
    EXPECT_TRUE(scanner.MoveBack(-5));   // counts as 0
    EXPECT_EQ(Position(scanner), 1);
    EXPECT_TRUE(scanner.MoveForward(-5));
    EXPECT_EQ(Position(scanner), 1);
    String piece("x");
    // A negative count acts as 0: the call succeeds, the old "x" is replaced by an empty piece and
    // the cursor stays.
    EXPECT_TRUE(scanner.NextChars(piece, -2));
    EXPECT_EQ(Text(piece), "");
    EXPECT_EQ(Position(scanner), 1);

    // A width below 1 wraps as 1.
    StringScanner wrap("ab");
    EXPECT_TRUE(wrap.NextWrappedLine(piece, 0));
    EXPECT_EQ(Text(piece), "a");
    EXPECT_TRUE(wrap.NextWrappedLine(piece, -3));
    EXPECT_EQ(Text(piece), "b");

    // NextChar at the end gives 0 and stays on the end.
    EXPECT_EQ(scanner.NextChar(), 'b');
    EXPECT_EQ(scanner.NextChar(), 'c');
    // The 0 is the end mark, and repeating the call does not move the cursor past 3.
    EXPECT_EQ(scanner.NextChar(), 0);
    EXPECT_EQ(scanner.NextChar(), 0);
    EXPECT_EQ(Position(scanner), 3);
    EXPECT_FALSE(scanner.MoveForward(1));
    EXPECT_EQ(Position(scanner), 3);
}

TEST(StringScannerTest, WithoutATextActsOnAnEmptyText)
{
    StringScanner scanner;
    String out("old");
    EXPECT_EQ(scanner.NextChar(), 0);
    EXPECT_FALSE(scanner.NextWord(out));
    EXPECT_EQ(out.length, 0);
    EXPECT_EQ(scanner.NextWord(), "");
    EXPECT_FALSE(scanner.NextField(out, ','));
    EXPECT_FALSE(scanner.NextLine(out));
    EXPECT_FALSE(scanner.TakeRest(out));
    EXPECT_FALSE(scanner.NextWrappedLine(out, 10));
    EXPECT_FALSE(scanner.SkipWords(1));
    EXPECT_FALSE(scanner.SkipBlanks());
    EXPECT_FALSE(scanner.MoveForward(1));
    // Moving back by 0 is met in full, so it is true even here, while SetPosition(0) fails because
    // there is no character at 0.
    EXPECT_TRUE(scanner.MoveBack(0));
    EXPECT_FALSE(scanner.SetPosition(0));
    EXPECT_FALSE(scanner.IsAt("a"));
    EXPECT_FALSE(scanner.SeekTo("a"));
    // These calls return nothing to check; the position of 0 afterwards shows that they moved
    // nothing.
    scanner.UnreadWord();
    scanner.UnreadField(',');
    scanner.Rewind();
    EXPECT_EQ(Position(scanner), 0);

    String text("later");
    // A scanner built without a text becomes usable through SetText, with no other call in
    // between.
    scanner.SetText(text);
    EXPECT_EQ(scanner.NextWord(), "later");
}
