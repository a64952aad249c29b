// The flag parser: each flag's accepted forms and effects, and the exact
// error messages.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTesting.h"
#include "Options.h"

using Tervalion::Options;
using Tervalion::String;

using ConfigTesting::CaptureErr;
using ConfigTesting::StartUpOptions;

namespace {

// Runs flag text through the option parser and checks the resulting options, the failure state and
// the exact text on standard error. Each test goes through Parse, which begins with start-up
// values unless given others, captures standard error and turns the thrown 1 into a flag in the
// result. Flags act from left to right on one options object, so a later flag can override an
// earlier one, and the order within a test text matters. No state passes from one Parse call to
// the next.
struct Parsed {
    Options options;
    bool failed = false;
    std::string err;
};

// Parses text (a blank is added behind it, as both callers do) as the
// command line.
Parsed Parse(const std::string& text, Options start = StartUpOptions())
{
    Parsed result;
    result.options = start;
    CaptureErr captured;
    try {
        // The blank that ends the name shows up in the messages as "COMMAND LINE :", which is why
        // prefix has a blank before its colon. The blank behind the text also matters to "-source
        // /", which takes it as its separator.
        result.options.ParseFlags(String("COMMAND LINE "), String(text + " "));
    } catch (int code) {
        EXPECT_EQ(code, 1);
        // The options are changed in place, so a failed result still holds what the flags before
        // the error did.
        result.failed = true;
    }
    result.err = captured.Text();
    return result;
}

// The message leaves out the common start, which prefix supplies when the two are compared.
struct ErrorCase {
    const char* text;
    const char* message;
};

const std::string prefix = "ERROR in COMMAND LINE : ";

}  // namespace

TEST(FlagParserTest, ErrorMessagesAreExact)
{
    // Flag names are case-sensitive, so -Q is unknown, and a word that belongs to no flag is
    // reported as an invalid flag. The range 1 to 128 is 128 characters long, one more than the
    // limit. In "-source 3 -nav" the flag is taken as the second number and rejected.
    const ErrorCase cases[] = {
        {"-Q 20", "invalid flag -Q\n"},
        {"x", "invalid flag x\n"},
        {"run.ace", "invalid flag run.ace\n"},
        {"-help", "invalid flag -help\n"},
        {"-h", "invalid flag -h\n"},
        {"-version", "invalid flag -version\n"},
        {"-quality", "invalid argument to -quality: `'\n\n"},
        {"-quality abc", "invalid argument to -quality: `abc'\n\n"},
        {"-q -5", "invalid argument to -q: `-5'\n  Must be a number from 0 to 50.\n"},
        {"-quality 51", "invalid argument to -quality: `51'\n  Must be a number from 0 to 50.\n"},
        {"-flanking abc", "invalid argument to -flanking: `abc'\n  Must be a number from 0 to 50.\n"},
        {"-f", "invalid argument to -f: `'\n  Must be a number from 0 to 50.\n"},
        {"-window 4", "invalid argument to -window: `4'\n  Must be a number from 5 to 50.\n"},
        {"-w x", "invalid argument to -w: `x'\n\n"},
        {"-indel 0",
         "invalid argument to -indel: `0'\n  Maximum insertion/deletion lengths must be positive integers\n"},
        {"-i abc", "invalid argument to -i: `abc'\n\n"},
        {"-score 99.5", "invalid argument to -score: `99.5'\n  Must be a number from 0 to 99.\n"},
        {"-iscore 100", "invalid argument to -iscore: `100'\n  Must be a number from 0 to 99.\n"},
        {"-r 7", "invalid argument to -r: `7'\n  Must be a number from 1 to 6.\n"},
        {"-rank x", "invalid argument to -rank: `x'\n  Must be a number from 1 to 6.\n"},
        {"-rcfile", "invalid argument to -rcfile: `'\n  `-rcfile' requires a single argument.\n"},
        {"-v 4", "invalid argument to -v: `4'\n  Verbosity must be in range 0 - 3\n"},
        {"-verbosity -1", "invalid argument to -verbosity: `-1'\n  Verbosity must be in range 0 - 3\n"},
        {"-snp maybe", "invalid argument to -snp: `maybe'\n\n"},
        {"-tag G", "invalid argument to -tag: `G'\n\n"},
        {"-t", "invalid argument to -t: `'\n\n"},
        {"-lomem maybe", "invalid argument to -lomem: `maybe'\n\n"},
        {"-update maybe", "invalid argument to -update: `maybe'\n\n"},
        {"-xml maybe", "invalid argument to -xml: `maybe'\n\n"},
        {"-ms y", "invalid argument to -ms: `y'\n\n"},
        {"-md 4 x", "invalid argument to -md: `x'\n\n"},
        {"-block +FOO", "invalid argument to -block: `+FOO'\n\n"},
        {"-source /ab",
         "invalid argument to -source: `/ab'\n  The -source argument must be a single character.\n"},
        {"-s maybe", "invalid argument to -s: `maybe'\n\n"},
        {"-s", "invalid argument to -s: `'\n\n"},
        {"-source 0 5", "invalid argument to -source: `0'\n  Must be positive integers.\n"},
        {"-source 5 3",
         "invalid argument to -source: `3'\n  Second must be greater than or equal to first.\n"},
        {"-source 3 -nav",
         "invalid argument to -source: `-nav'\n  Second must be greater than or equal to first.\n"},
        {"-source 3", "invalid argument to -source: `'\n  Too few arguments to -source.\n"},
        {"-source 1 128",
         "invalid argument to -source: `128'\n  Source ID length must not be greater than 127 characters.\n"},
    };
    for (const ErrorCase& c : cases) {
        Parsed parsed = Parse(c.text);
        EXPECT_TRUE(parsed.failed) << c.text;
        EXPECT_EQ(parsed.err, prefix + c.message) << c.text;
    }
}

// The verbosity flag needs a number, so the next word is taken as its argument even if it looks
// like a flag. Here -indel ends up in the message instead of being switched on.
TEST(FlagParserTest, NoFlagIsSwallowedByVerbosity)
{
    Parsed parsed = Parse("-v -indel");
    EXPECT_TRUE(parsed.failed);
    EXPECT_EQ(parsed.err, prefix + "invalid argument to -v: `-indel'\n  Verbosity must be in range 0 - 3\n");

    for (const char* text : {"-v abc", "-verbosity"}) {
        parsed = Parse(text);
        EXPECT_TRUE(parsed.failed) << text;
        // Just the closing hint is compared here; what the message quotes as the argument is left
        // open.
        EXPECT_NE(parsed.err.find("  Verbosity must be in range 0 - 3\n"), std::string::npos) << text;
    }
    for (const char* text : {"-score abc", "-iscore abc"}) {
        parsed = Parse(text);
        EXPECT_TRUE(parsed.failed) << text;
        EXPECT_NE(parsed.err.find(": `abc'\n  Must be a number from 0 to 99.\n"), std::string::npos)
            << text;
    }
}

// Guards against a large number being cut to 32 bits and then passing the range check as a small
// one.
TEST(FlagParserTest, IntegersTooLargeForAnIntAreOutOfRange)
{
    // 4294967321 is 2^32 + 25 and would wrap to 25, a valid quality; 4294967298 would wrap to 2, a
    // valid rank. The 23 digits after -w do not fit into 64 bits either.
    const ErrorCase cases[] = {
        {"-quality 4294967321", "invalid argument to -quality: `4294967321'\n  Must be a number from 0 to 50.\n"},
        {"-v 4294967297", "invalid argument to -v: `4294967297'\n  Verbosity must be in range 0 - 3\n"},
        {"-r 4294967298", "invalid argument to -r: `4294967298'\n  Must be a number from 1 to 6.\n"},
        {"-w 99999999999999999999999",
         "invalid argument to -w: `99999999999999999999999'\n  Must be a number from 5 to 50.\n"},
        {"-source 4294967297 4294967297",
         "invalid argument to -source: `4294967297'\n  Must be positive integers.\n"},
        {"-source 2 4294967297",
         "invalid argument to -source: `4294967297'\n"
         "  Source ID length must not be greater than 127 characters.\n"},
        {"-source 2 -4294967297",
         "invalid argument to -source: `-4294967297'\n"
         "  Second must be greater than or equal to first.\n"},
    };
    for (const ErrorCase& c : cases) {
        Parsed parsed = Parse(c.text);
        EXPECT_TRUE(parsed.failed) << c.text;
        EXPECT_EQ(parsed.err, prefix + c.message) << c.text;
    }
    // A huge indel length is held at the longest length, never wrapped.
    Parsed parsed = Parse("-indel 4294967297");
    // This flag caps its number instead of rejecting it. Wrapped, 4294967297 would be 1, so the
    // result of 50 shows that the cap works on the true size.
    EXPECT_FALSE(parsed.failed);
    EXPECT_EQ(parsed.options.maxIndelLength, 50);
}

TEST(FlagParserTest, EmptyTextChangesNothing)
{
    // Both texts reach the parser as blanks, since Parse adds one even to the empty text. The
    // start-up values must come through unchanged.
    for (const char* text : {"", "   "}) {
        Parsed parsed = Parse(text);
        EXPECT_FALSE(parsed.failed);
        EXPECT_EQ(parsed.err, "");
        EXPECT_EQ(parsed.options.outputFile, "tervalion.out");
        EXPECT_FALSE(parsed.options.navOn);
    }
}

TEST(FlagParserTest, NumbersAndRanges)
{
    // The values 50, 0 and 3 lie on the edges of their ranges and are accepted. The second quality
    // flag replaces the first, and its "1e3" is read as an integer that stops at the letter,
    // giving 1 and not 1000.
    Parsed parsed = Parse("-quality 2.9 -w 50 -f 0 -v 3 -q 1e3");
    ASSERT_FALSE(parsed.failed) << parsed.err;
    EXPECT_EQ(parsed.options.qualityLimit, 1);
    EXPECT_EQ(parsed.options.qualityWindow, 50);
    EXPECT_EQ(parsed.options.flankingLength, 0);
    EXPECT_EQ(parsed.options.verbosity, 3);

    parsed = Parse("-score 72.5 -iscore 0");
    ASSERT_FALSE(parsed.failed) << parsed.err;
    // Scores keep their fraction, unlike the integer options.
    EXPECT_FLOAT_EQ(parsed.options.scoreLimit, 72.5f);
    EXPECT_FLOAT_EQ(parsed.options.indelScoreLimit, 0.0f);
}

TEST(FlagParserTest, IndelLength)
{
    Parsed parsed = Parse("-indel");
    EXPECT_TRUE(parsed.options.indelOn);
    EXPECT_EQ(parsed.options.maxIndelLength, 30);
    // A length above 50 is lowered to 50 without an error, whereas 0 is rejected.
    EXPECT_EQ(Parse("-indel 70").options.maxIndelLength, 50);
    EXPECT_EQ(Parse("-i 12").options.maxIndelLength, 12);

    // A word that starts with a hyphen is not taken as the length: -indel keeps its default of 30
    // and -ms is read as a flag of its own.
    parsed = Parse("-indel -ms");
    EXPECT_FALSE(parsed.failed);
    EXPECT_EQ(parsed.options.maxIndelLength, 30);
    EXPECT_EQ(parsed.options.msMode, 1);
}

TEST(FlagParserTest, FileNameArguments)
{
    // A hyphen inside a word belongs to the file name; one at the start of a word begins the next
    // flag.
    Parsed parsed = Parse("-output my-run.out -xml");
    ASSERT_FALSE(parsed.failed) << parsed.err;
    EXPECT_TRUE(parsed.options.outputToFile);
    EXPECT_EQ(parsed.options.outputFile, "my-run.out");
    EXPECT_TRUE(parsed.options.xmlOutput);

    // No name follows, so the flag turns file output on and the start-up name stays.
    parsed = Parse("-output -xml");
    EXPECT_TRUE(parsed.options.outputToFile);
    EXPECT_EQ(parsed.options.outputFile, "tervalion.out");
    EXPECT_TRUE(parsed.options.xmlOutput);

    // The name runs on to the next flag, so it may hold blanks: "out.txt extra" is one name.
    parsed = Parse("-output out.txt extra -xml");
    EXPECT_EQ(parsed.options.outputFile, "out.txt extra");
    EXPECT_TRUE(parsed.options.xmlOutput);

    parsed = Parse("-o a-b-c");
    EXPECT_EQ(parsed.options.outputFile, "a-b-c");

    // The words on and off are switches here and not file names. Turning the file off leaves its
    // name as it was.
    parsed = Parse("-nav on -nav off");
    EXPECT_FALSE(parsed.options.navOn);
    EXPECT_EQ(parsed.options.navFile, "tervalion.nav");
    parsed = Parse("-n sites");
    EXPECT_TRUE(parsed.options.navOn);
    EXPECT_EQ(parsed.options.navFile, "sites");

    parsed = Parse("-inav");
    EXPECT_TRUE(parsed.options.indelNavOn);
    EXPECT_EQ(parsed.options.indelNavFile, "indel.nav");
    // "OFF" is recognised in capitals too.
    parsed = Parse("-inav my-indels -o OFF");
    EXPECT_TRUE(parsed.options.indelNavOn);
    EXPECT_EQ(parsed.options.indelNavFile, "my-indels");
    EXPECT_FALSE(parsed.options.outputToFile);
}

TEST(FlagParserTest, BlockList)
{
    // Inside the list a leading + turns a check on and - turns it off, and case does not matter.
    // The word -nav names no check, so it ends the list and is read as a flag.
    Parsed parsed = Parse("-block -POLY +coverage -nav");
    ASSERT_FALSE(parsed.failed) << parsed.err;
    EXPECT_FALSE(parsed.options.blockPoly);
    EXPECT_TRUE(parsed.options.blockCoverage);
    EXPECT_TRUE(parsed.options.navOn);

    // Here -indel names a check as well as a flag. Directly after -block the check wins, so the
    // indel search itself is not switched on.
    parsed = Parse("-block -indel");
    EXPECT_FALSE(parsed.options.blockIndel);
    EXPECT_FALSE(parsed.options.indelOn);

    // The first character is dropped from the name, and an x turns the check off just as a hyphen
    // does.
    parsed = Parse("-block xSAMPLE -genotype -columngenotype -polyindel -columnindel "
                   "-manualgenotype -verified -microsatellite");
    ASSERT_FALSE(parsed.failed) << parsed.err;
    const Options& o = parsed.options;
    EXPECT_FALSE(o.blockSample);
    for (bool on : {o.blockGenotype, o.blockColumnGenotype, o.blockPolyIndel, o.blockColumnIndel,
                    o.blockManualGenotype, o.blockVerified, o.blockMicrosatellite})
        EXPECT_FALSE(on);
    // Checks that the list does not name keep their value.
    EXPECT_TRUE(o.blockPoly);
    EXPECT_TRUE(o.blockIndel);
}

TEST(FlagParserTest, SourceRule)
{
    struct SourceCase {
        const char* text;
        char length;
        int start;
    };
    // Positions 3 to 6 give the length 6 - 3 + 1 = 4 and the zero-based start 3 - 1 = 2. With a
    // slash the start is -1 and the length field carries the separator character instead; a bare
    // slash gives the blank that Parse adds. OFF gives 0 for both.
    const SourceCase cases[] = {
        {"-source 3 6", 4, 2}, {"-source /", ' ', -1}, {"-s /_", '_', -1},
        {"-source 1 127", 127, 0}, {"-source 3 6 -source OFF", 0, 0},
    };
    for (const SourceCase& c : cases) {
        Parsed parsed = Parse(c.text);
        ASSERT_FALSE(parsed.failed) << c.text << parsed.err;
        // Neither value starts as 0, so the last case proves that both are really written.
        char length = 1;
        int start = 1;
        parsed.options.GetSourceIdSpec(length, start);
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
    }
}

TEST(FlagParserTest, RankAndScore)
{
    // Without a number the rank is 4. Text behind the number is ignored, so "3x" gives 3, and off
    // gives 0, which stands for no rank limit.
    EXPECT_EQ(Parse("-r").options.rankLimit, 4);
    EXPECT_EQ(Parse("-r 3x").options.rankLimit, 3);
    EXPECT_EQ(Parse("-rank 6").options.rankLimit, 6);
    EXPECT_EQ(Parse("-r 2 -r off").options.rankLimit, 0);
    EXPECT_EQ(Parse("-r 2 -r ON").options.rankLimit, 4);

    // The two flags do not treat each other alike: -r leaves an earlier score limit as it is, but
    // -score clears an earlier rank and, without a number, sets 70.
    Parsed parsed = Parse("-score 50 -r");
    EXPECT_EQ(parsed.options.rankLimit, 4);
    EXPECT_FLOAT_EQ(parsed.options.scoreLimit, 50.0f);
    parsed = Parse("-r 2 -score");
    EXPECT_EQ(parsed.options.rankLimit, 0);
    EXPECT_FLOAT_EQ(parsed.options.scoreLimit, 70.0f);
}

TEST(FlagParserTest, KeywordsAndWords)
{
    Parsed parsed = Parse("-snp het");
    EXPECT_EQ(parsed.options.snpMode, 2);
    EXPECT_EQ(parsed.options.snpType, "het");
    // The keyword is stored in lower case, whatever case it was typed in.
    parsed = Parse("-snp OFF");
    EXPECT_EQ(parsed.options.snpMode, 0);
    EXPECT_EQ(parsed.options.snpType, "off");
    // A bare -snp keeps the type chosen before it: the mode is still 3, the one for hom.
    parsed = Parse("-snp hom -snp");
    EXPECT_EQ(parsed.options.snpMode, 3);

    // One letter is enough for the tag type, but it must be lower case: "-tag G" is among the
    // errors above.
    EXPECT_EQ(Parse("-tag r").options.tagType, "rank");
    EXPECT_EQ(Parse("-t polymorphism").options.tagType, "polymorphism");
    EXPECT_EQ(Parse("-t rank -tag g").options.tagType, "genotype");

    EXPECT_EQ(Parse("-ms x").options.msMode, 2);
    EXPECT_EQ(Parse("-ms OFF").options.msMode, 0);
    EXPECT_FALSE(Parse("-lomem off").options.lowMemory);
    EXPECT_FALSE(Parse("-update OFF").options.updateFiles);
    // Given without a word, the flag switches updating on again, so the last one decides.
    EXPECT_TRUE(Parse("-update off -update").options.updateFiles);
    EXPECT_FALSE(Parse("-xml -xml off").options.xmlOutput);

    // The word "on" is a switch, so the reference keeps the name ".REF"; another word would become
    // the name itself. The mode is 1 for -ref and 2 for -refcomp.
    parsed = Parse("-ref on");
    EXPECT_EQ(parsed.options.refMode, 1);
    EXPECT_EQ(parsed.options.refId, ".REF");
    parsed = Parse("-refcomp MYREF");
    EXPECT_EQ(parsed.options.refMode, 2);
    EXPECT_EQ(parsed.options.refId, "MYREF");
    EXPECT_EQ(Parse("-ref MYREF -ref off").options.refMode, 0);

    // Without an argument the flag empties the name given earlier.
    parsed = Parse("-ace x.ace -ace");
    EXPECT_EQ(parsed.options.aceFile, "");
    EXPECT_EQ(Parse("-a proj.ace.3").options.aceFile, "proj.ace.3");
    // A regular expression may begin with a hyphen, so -group takes the next word as it stands,
    // and -nav is not run as a flag.
    EXPECT_EQ(Parse("-group -nav").options.groupRegex, "-nav");
    EXPECT_FALSE(Parse("-group -nav").options.navOn);
    // A missing slash is added to the folder name, and a bare -dir clears it again.
    EXPECT_EQ(Parse("-d data").options.workDir, "data/");
    EXPECT_EQ(Parse("-dir /data/ -dir").options.workDir, "");
    EXPECT_EQ(Parse("-rcfile other.rc").options.rcFile, "other.rc");

    parsed = Parse("-clear -idat -keep");
    EXPECT_TRUE(parsed.options.clearTags);
    EXPECT_TRUE(parsed.options.showIndelData);
    EXPECT_TRUE(parsed.options.keepBackup);
}

TEST(FlagParserTest, RepeatCopies)
{
    // Numbers are collected until a word starts the next flag, here -indel. A repeated -md begins
    // a new list and does not add to the old one.
    Parsed parsed = Parse("-md 4 5 6 -indel");
    ASSERT_FALSE(parsed.failed) << parsed.err;
    EXPECT_EQ(parsed.options.minRepeatCopies, (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(parsed.options.indelOn);
    EXPECT_TRUE(Parse("-md").options.minRepeatCopies.empty());
    EXPECT_EQ(Parse("-md 1 2 -md 3").options.minRepeatCopies, (std::vector<int>{3}));
}

TEST(FlagParserTest, EffectsBeforeAFailureStay)
{
    // The bad length is found after -indel has already switched the search on, so even the failing
    // flag leaves a trace. Nothing is rolled back.
    Parsed parsed = Parse("-xml -indel 0");
    EXPECT_TRUE(parsed.failed);
    EXPECT_TRUE(parsed.options.xmlOutput);
    EXPECT_TRUE(parsed.options.indelOn);
}
