// Choosing the ACE file by its number when none is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AceFileChoice.h"

using Tervalion::ChooseAceFile;
using Tervalion::GetAceFileNumber;

// Checks the number read from a single file name, where -1 marks a name that cannot be chosen, and
// then the choice from a whole listing by the greatest number.
TEST(AceFileChoiceTest, NumberOfAName)
{
    struct Case {
        const char* name;
        int number;
    };
    // The first ".ace" decides, so "a.ace.1.ace.5" gives 1; the match is case-sensitive, and a
    // number too large for an int is held at 2147483647.
    const Case cases[] = {
        {"proj.ace.10", 10}, {"proj.ace", 0}, {"proj.ace.3.bak", 3}, {"notes.acedb", 0},
        {"proj.ace.-1", -1}, {"proj.ace.x7", 0}, {"PROJ.ACE", -1}, {"readme", -1},
        {"proj.ace.99999999999", 2147483647}, {"a.ace.1.ace.5", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetAceFileNumber(c.name), c.number) << c.name;
}

TEST(AceFileChoiceTest, GreatestNumberWinsThenListingOrder)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(ChooseAceFile(Names{"proj.ace.1", "proj.ace.10", "proj.ace.2"}), "proj.ace.10");
    EXPECT_EQ(ChooseAceFile(Names{"proj.ace"}), "proj.ace");
    EXPECT_EQ(ChooseAceFile(Names{"proj.ace", "proj.ace.1"}), "proj.ace.1");
    // Both names count as 0, and on a tie the earlier one stays.
    EXPECT_EQ(ChooseAceFile(Names{"a.ace", "b.ace"}), "a.ace");
    EXPECT_EQ(ChooseAceFile(Names{"proj.ace.2", "proj.ace.3.bak"}), "proj.ace.3.bak");
    EXPECT_EQ(ChooseAceFile(Names{"a.ace.2", "b.ace.2"}), "a.ace.2");
    EXPECT_EQ(ChooseAceFile(Names{"PROJ.ACE.9", "notes.acedb"}), "notes.acedb");
    EXPECT_EQ(ChooseAceFile(Names{"PROJ.ACE", "proj.ace.-1", "notes.txt"}), "");
    EXPECT_EQ(ChooseAceFile(Names{}), "");
}
