// The in-place number and keyword reading of the file readers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WordText.h"

namespace {

using namespace Tervalion::WordText;

// Each case gives the text, the number expected and whether any digit was found. "abc" and "0x10"
// both read as 0 and only the flag tells them apart. In "0x10" the reading stops at the x, after a
// valid 0.
TEST(WordText, LeadingIntegersAreHeldAtTheLimitsOfAnInt)
{
    struct Case {
        const char* text;
        int value;
        bool found;
    };
    const Case cases[] = {
        {"42", 42, true},           {"-7 8", -7, true},
        {"+3", 3, true},            {"1493.500000", 1493, true},
        {"12abc", 12, true},        {"abc", 0, false},
        {"", 0, false},             {"-", 0, false},
        {"2147483647", INT_MAX, true},      {"2147483648", INT_MAX, true},
        {"-2147483648", INT_MIN, true},     {"-2147483649", INT_MIN, true},
        {"99999999999999999999999", INT_MAX, true},
        {"0x10", 0, true},          // base 10 only
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected flag makes the case fail if LeadingInt leaves
        // found unset.
        bool found = !c.found;
        EXPECT_EQ(LeadingInt(c.text, found), c.value) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
    EXPECT_EQ(MinusOne(1), 0);
    // Subtracting 1 from INT_MIN would overflow a signed int, which is undefined, so the result
    // has to stay at the limit.
    EXPECT_EQ(MinusOne(INT_MIN), INT_MIN);
}

// The name must be a word of its own: "PHD_FILE:r5.phd.1", without a blank, is still a DS line but
// names no file.
TEST(WordText, DsLinesNameThePhdFileAfterTheWordPhdFile)
{
    struct Case {
        const char* line;
        bool isDs;
        const char* name;   // null: names none
    };
    const Case cases[] = {
        {"DS CHROMAT_FILE: r1.scf PHD_FILE: r1.phd.1 TIME: Mon", true, "r1.phd.1"},
        {"DS TEMPLATE: t1 CHROMAT_FILE: r2.scf PHD_FILE: r2.phd.1\r", true, "r2.phd.1"},
        {"  DS\tPHD_FILE:\tr3.phd.1", true, "r3.phd.1"},
        {"DS CHROMAT_FILE: r4.scf PHD_FILE:", true, nullptr},
        {"DS CHROMAT_FILE: r5.scf PHD_FILE:r5.phd.1", true, nullptr},
        {"DS", true, nullptr},
        {"DSX PHD_FILE: r6.phd.1", false, nullptr},
        {"QA 1 2 1 2 PHD_FILE: r7.phd.1", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        // With this start value a case without a name passes only if IsDsLine sets the pointer to
        // null, also for lines that are no DS line.
        const char* name = "unset";
        EXPECT_EQ(IsDsLine(c.line, name), c.isDs) << c.line;
        // The name is not cut out of its line, so WordEnd has to find its end: the first case must
        // stop before " TIME: Mon".
        const std::string word = name == nullptr ? "(none)" : std::string(name, WordEnd(name));
        EXPECT_EQ(word, c.name == nullptr ? "(none)" : c.name) << c.line;
    }
}

TEST(WordText, LeadingNumbersReadAsStrtodReadsThem)
{
    const char* texts[] = {"1493.500000", "0.465598", "-1.000000", "60000", "-0", "+.5", "1.", ".", "7e3",
                           "1e400", "0x1p3", "inf", "-nan", "N", "", "12abc", "0.1", "123456789012345678901",
                           "0.000000000000000000000000001", "9007199254740993", "3.14159265358979323846",
                           "91.000000 32.000000"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);
        const double value = LeadingDouble(text);
        // NaN is unequal to itself, so EXPECT_EQ could not pass here.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(value)) << text;
        } else {
            EXPECT_EQ(value, expected) << text;
            // -0.0 and 0.0 compare equal, so the sign needs its own check for "-0".
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
    }
    // Plain decimals of every size the files hold, against strtod bit for bit.
    unsigned long long seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned overflow wraps by definition, so the fixed seed gives the same 20000 texts on
        // each run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        char text[64];
        // The width pads the fraction with zeros but never cuts it: a fraction of 42 is written
        // "000000042" at width 9 and "42" at width 0.
        std::snprintf(text, sizeof text, "%llu.%0*llu", (seed >> 40) % 100000, static_cast<int>(seed % 10),
                      (seed >> 8) % 1000000000ULL);
        EXPECT_EQ(LeadingDouble(text), std::strtod(text, nullptr)) << text;
    }
}

// A keyword matches only where the word ends too, and a carriage return counts as an end, so lines
// with CR LF ends still match.
TEST(WordText, KeywordsAreWholeWords)
{
    EXPECT_TRUE(WordIs("QA 1 2", "QA"));
    EXPECT_TRUE(WordIs("QA", "QA"));
    EXPECT_TRUE(WordIs("CT{\r", "CT{"));
    EXPECT_FALSE(WordIs("QAx", "QA"));
    EXPECT_FALSE(WordIs("Q", "QA"));
    Tervalion::String line("  \tCO name");
    EXPECT_TRUE(FirstWordIs(line, "CO"));
    EXPECT_FALSE(FirstWordIs(line, "C"));
}

TEST(WordText, TheCursorReadsWordsAndNumbersInPlace)
{
    WordCursor words("  A 12abc\t-3.5e1 7 0.25 N ");
    const char* first = words.Next();
    // ASSERT ends the test here, since the next check would dereference a null pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 'A');
    int whole = 0;
    EXPECT_TRUE(words.NextInt(whole));
    EXPECT_EQ(whole, 12);                   // the rest of the word is passed over
    double value = 0;
    EXPECT_TRUE(words.NextDouble(value));
    EXPECT_EQ(value, -35.0);
    EXPECT_TRUE(words.NextDouble(value));
    EXPECT_EQ(value, 7.0);
    EXPECT_TRUE(words.NextDouble(value));
    EXPECT_EQ(value, 0.25);
    // This passes the N, the last word. The reads after it must return false and set their target
    // to 0, not keep the 0.25 and 12 read before.
    EXPECT_TRUE(words.Skip(1));
    EXPECT_FALSE(words.NextDouble(value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(words.NextInt(whole));
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(words.Next(), nullptr);
    EXPECT_FALSE(words.Skip(1));

    // Whole numbers too long for the quick path read as strtod reads them.
    WordCursor longWords("12345678901234567890 x");
    ASSERT_TRUE(longWords.NextDouble(value));
    EXPECT_EQ(value, std::strtod("12345678901234567890", nullptr));
    // The long number must be consumed as one whole word, or the cursor would still stand among
    // its digits.
    EXPECT_EQ(*longWords.Next(), 'x');
}

}  // namespace
