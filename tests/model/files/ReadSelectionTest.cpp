// Read selection: every name, or the names a -group expression matches anywhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BadRegexp.h"
#include "ReMatcher.h"
#include "StringPredicate.h"

namespace {

using Tervalion::BadRegexp;
using Tervalion::ReMatcher;
using Tervalion::StringPredicate;
using Tervalion::StringTrue;

TEST(ReadSelection, StringTrueSelectsEveryName)
{
    // Held and called through the base type, so the empty name and the ordinary one are both
    // answered through the StringPredicate interface.
    std::unique_ptr<StringPredicate> all(new StringTrue);
    EXPECT_TRUE((*all)(""));
    EXPECT_TRUE((*all)("any.read"));
}

TEST(ReadSelection, ExpressionsSearchTheName)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool selected;
    };
    // In "s(1|2)_" the name read_s2_F matches at "s2_", while read_s3_F has a 3 after its only s
    // and fails. The doubled backslash reaches the matcher as one, making the dot literal.
    const Case cases[] = {
        {"abc", "xabcx", true},         // unanchored: a match anywhere
        {"^abc$", "xabcx", false},
        {"^abc$", "abc", true},
        {"s(1|2)_", "read_s2_F", true},  // extended syntax: groups and alternation without backslashes
        {"s(1|2)_", "read_s3_F", false},
        {"\\.REF$", "ref.REF", true},
        {"[0-9]+", "nodigits", false},
    };
    for (const Case& c : cases) {
        ReMatcher matcher(c.pattern);
        // The call goes through a const base reference, so matching has to work without changing
        // the matcher.
        const StringPredicate& predicate = matcher;
        EXPECT_EQ(predicate(c.name), c.selected) << c.pattern << " on " << c.name;
    }
}

TEST(ReadSelection, AnExpressionThatDoesNotCompileIsReportedWithItsPattern)
{
    try {
        ReMatcher matcher("(");
        // Reached only if the constructor accepts the unclosed group.
        FAIL() << "no exception";
    } catch (const BadRegexp& error) {
        EXPECT_STREQ(error.GetPattern(), "(");
        EXPECT_STREQ(error.what(), "invalid regular expression: `('");
        // Seen as std::exception, the text stays the same only if what() is overridden, not merely
        // hidden.
        const std::exception& standard = error;
        EXPECT_STREQ(standard.what(), "invalid regular expression: `('");
    }
    // An unclosed bracket is a second kind of syntax error, after the unclosed group above.
    EXPECT_THROW(ReMatcher("a[b"), BadRegexp);
}

}  // namespace
