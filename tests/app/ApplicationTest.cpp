// The start-up values that the program lays over the built-in defaults.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Application.h"

namespace {

// Whether stamp reads as the compiler's date and time of a build:
// month abbreviation, day (padded with a blank), year, "hh:mm:ss".
bool IsCompilerStamp(const std::string& stamp)
{
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (stamp.size() != 20 || stamp[3] != ' ' || stamp[6] != ' ' || stamp[11] != ' '
        || stamp[14] != ':' || stamp[17] != ':')
        return false;
    std::size_t month = months.find(stamp.substr(0, 3));
    if (month == std::string::npos || month % 3 != 0)
        return false;
    auto digit = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(stamp[i])) != 0; };
    if (!(stamp[4] == ' ' || digit(4)) || !digit(5))
        return false;
    for (std::size_t i : {7, 8, 9, 10, 12, 13, 15, 16, 18, 19}) {
        if (!digit(i))
            return false;
    }
    return true;
}

}  // namespace

TEST(ApplicationTest, StartUpValues)
{
    Tervalion::Options o;
    Tervalion::Application::AssignStartUpValues(o);
    EXPECT_EQ(o.version, "6.15");
    EXPECT_TRUE(IsCompilerStamp(o.buildStamp)) << o.buildStamp;
    EXPECT_EQ(o.aceDir, "edit_dir/");
    EXPECT_EQ(o.phdDir, "phd_dir/");
    EXPECT_EQ(o.polyDir, "poly_dir/");
    EXPECT_EQ(o.outputFile, "tervalion.out");
    EXPECT_EQ(o.navFile, "tervalion.nav");
    EXPECT_EQ(o.indelNavFile, "indel.nav");
    EXPECT_EQ(o.refId, ".REF");
    EXPECT_FLOAT_EQ(o.scoreLimit, 70.0f);
    EXPECT_EQ(o.qualityLimit, 25);
    EXPECT_EQ(o.qualityWindow, 20);
    EXPECT_EQ(o.tagType, "genotype");
    EXPECT_EQ(o.flankingLength, 10);
    // What the start-up leaves alone keeps its built-in value.
    EXPECT_EQ(o.snpType, "on");
    EXPECT_EQ(o.maxIndelLength, 15);
}

TEST(ApplicationTest, StampFormOfTheCompiler)
{
    EXPECT_TRUE(IsCompilerStamp("Dec 21 2026 19:59:22"));
    EXPECT_TRUE(IsCompilerStamp("Mar  5 2026 04:07:09"));
    EXPECT_FALSE(IsCompilerStamp("2026-12-21 19:59:22 UTC"));
    EXPECT_FALSE(IsCompilerStamp("Dex 21 2026 19:59:22"));
    EXPECT_FALSE(IsCompilerStamp("ecJ 21 2026 19:59:22"));
}
