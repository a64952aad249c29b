// The start-up values that the program lays over the built-in defaults.
#include <gtest/gtest.h>

#include "Application.h"
#include "BuildStamp.h"

TEST(ApplicationTest, StartUpValues)
{
    Tervalion::Options o;
    Tervalion::Application::AssignStartUpValues(o);
    EXPECT_EQ(o.version, "6.15");
    EXPECT_EQ(o.buildStamp, TERVALION_BUILD_STAMP);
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
