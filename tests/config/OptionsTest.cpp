// The options record's built-in defaults and its two helpers.
#include <gtest/gtest.h>

#include "Options.h"

using Tervalion::Options;

// Pins what a freshly constructed Options holds before anything sets it, then the rules that
// complete directory and navigation file names. Each test builds its own objects, so none depends
// on another having run.
TEST(OptionsTest, BuiltInDefaults)
{
    Options o;
    EXPECT_EQ(o.qualityLimit, 0);
    EXPECT_EQ(o.qualityWindow, 0);
    EXPECT_EQ(o.flankingLength, 0);
    for (const std::string* text : {&o.version, &o.buildStamp, &o.workDir, &o.aceDir, &o.phdDir,
                                    &o.polyDir, &o.aceFile, &o.rcFile, &o.outputFile,
                                    &o.indelNavFile, &o.navFile, &o.tagType, &o.refId,
                                    &o.groupRegex})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(o.snpType, "on");
    EXPECT_FLOAT_EQ(o.scoreLimit, 70.0f);
    EXPECT_EQ(o.snpMode, 3);
    EXPECT_EQ(o.maxIndelLength, 15);
    EXPECT_FLOAT_EQ(o.indelScoreLimit, 80.0f);
    for (bool on : {o.updateFiles, o.lowMemory, o.blockPoly, o.blockGenotype,
                    o.blockColumnGenotype, o.blockIndel, o.blockPolyIndel, o.blockColumnIndel,
                    o.blockManualGenotype, o.blockVerified, o.blockMicrosatellite,
                    o.blockSample, o.blockCoverage})
        EXPECT_TRUE(on);
    for (bool off : {o.xmlOutput, o.outputToFile, o.navOn, o.clearTags, o.indelOn,
                     o.indelNavOn, o.showIndelData, o.keepBackup})
        EXPECT_FALSE(off);
    for (int zero : {o.rankLimit, o.sourceIdStart, o.refMode, o.msMode, o.verbosity})
        EXPECT_EQ(zero, 0);
    EXPECT_EQ(o.sourceIdLength, 0);
    // Parentheses matter here: this is eight elements of value 8, while {8, 8} would be only two
    // elements.
    EXPECT_EQ(o.minRepeatCopies, std::vector<int>(8, 8));

    // Both start out nonzero, so the zeros expected below show that the call wrote each of them.
    char length = 'x';
    int start = 5;
    o.GetSourceIdSpec(length, start);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(start, 0);
}

TEST(OptionsTest, AssignDirectory)
{
    struct Case {
        const char* value;
        const char* result;
    };
    for (const Case& c : {Case{"data", "data/"}, Case{"data/", "data/"}, Case{".", "./"},
                          Case{"a/b", "a/b/"}, Case{"/", "/"}, Case{"", ""}}) {
        // The old value shows that the target is replaced, not appended to: "data" must give
        // "data/", not "old/data/". An empty value clears it and gains no slash, since "/" would
        // mean the root directory.
        std::string target = "old/";
        Tervalion::AssignDirectory(target, c.value);
        EXPECT_EQ(target, c.result) << c.value;
    }
}

TEST(OptionsTest, NavigationFileNamesEndInNav)
{
    struct Case {
        const char* name;
        const char* result;
    };
    // The dot is part of the suffix, so "nav" still gains ".nav", while ".nav" counts as already
    // complete.
    for (const Case& c : {Case{"abc", "abc.nav"}, Case{"x.nav", "x.nav"}, Case{"nav", "nav.nav"},
                          Case{".nav", ".nav"}, Case{"", ".nav"}}) {
        Options o;
        o.SetNavFile(c.name);
        o.SetIndelNavFile(c.name);
        EXPECT_EQ(o.navFile, c.result) << c.name;
        EXPECT_EQ(o.indelNavFile, c.result) << c.name;
    }
    EXPECT_EQ(Tervalion::EnsureSuffix("run", ""), "run");
}
