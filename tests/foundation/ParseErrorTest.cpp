/*
 * Checks the text that ParseError builds from a file name, a line number and a message, and how
 * long that text lives. An empty name or a line of 0 drops its part.
 */
#include "ParseError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Tervalion::ParseError;

TEST(ParseErrorTest, ComposesFileLineAndMessage)
{
    struct Case {
        std::string file;
        int line;
        const char* expected;
    };
    const Case cases[] = {
        {"", 0, "m"},
        {"", 7, "line 7: m"},
        {"", -2, "line -2: m"},
        {"a.ace", 0, "in a.ace: m"},
        // No separator between the file and "line ".
        {"rc", 3, "in rcline 3: m"},
        {".corvanerc file", 0, "in .corvanerc file: m"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ParseError(c.file, c.line, "m").what(), c.expected) << c.file << " " << c.line;
}

TEST(ParseErrorTest, IsAStandardExceptionWithEmptyMessage)
{
    try {
        throw ParseError("COMMAND LINE ", 0, "");
    } catch (const std::exception& e) {
        // The colon and space stay even when nothing follows them.
        EXPECT_STREQ(e.what(), "in COMMAND LINE : ");
    }
}

TEST(ParseErrorTest, TextStaysValidAfterCopyAndRepeatedCalls)
{
    try {
        try {
            throw ParseError("x.ace", 12, "unexpected EOF");
        } catch (const ParseError& e) {
            throw;  // rethrows the same object
        }
    } catch (const ParseError& e) {
        const char* first = e.what();
        ParseError copy(e);
        const char* second = e.what();
        // The same pointer must come back after a copy was made, so what() may not rebuild its
        // text on each call.
        EXPECT_EQ(first, second);
        EXPECT_STREQ(first, "in x.aceline 12: unexpected EOF");
        EXPECT_STREQ(copy.what(), first);
        EXPECT_NE(copy.what(), first);  // the copy holds its own text
    }
}
