// The converter's start-up through the program: banner, help and version
// texts, flag errors, the rc file and the precedence of its settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "BuildStamp.h"
#include "TestSupport.h"
#include "TraceFixtures.h"

using namespace TestSupport;
using namespace TraceFixtures;

namespace {

// Runs the built converter as a separate program in a temporary project folder and checks its exit
// status, its exact messages and the files it leaves. Every test makes its own Project, whose
// Convert passes the arguments to Run, so tests share no state but the constant texts below. Those
// texts are put together in order, later ones from earlier ones, and compared as a whole with
// standard error, so a change of wording or line ends in the program must be matched here.
const std::string kBanner = "\nCORVANE   Version 6.15\n";
const std::string kRule = std::string(62, '-') + "\n";
// The table ends with a rule of its own, so full help output shows the rule twice: once under the
// banner and once here, followed by a blank line.
const std::string kHelp =
    " flag               function\n"
    " ---------------    ----------------------------\n"
    " -dir       (-d)    set the data directory\n"
    " -help      (-h)    print this information\n"
    " -list      (-l)    set the chromat list file\n"
    " -overwrite (-o)    overwrite existing files\n"
    " -nostrip   (-s)    leave extensions intact\n"
    " -version           print Corvane version\n" +
    kRule + "\n";
const std::string kVersion = kBanner + "Build " + TERVALION_BUILD_STAMP + "\n\n";
const std::string kTerminating = "\n\nCORVANE is terminating.\n\n";

// A project folder with its three folders and one trace, "read.ab1".
struct Project {
    // Sets up the least a run needs to convert something. Tests that expect a run to stop early
    // rely on read.ab1 being there: without it, a missing phd_dir/read.phd.1 would prove nothing.
    Project()
    {
        for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir"}) MakeDir(dir / folder);
        WriteFile(dir / "chromat_dir/read.ab1", MakeAbif(SmallTrace(), "ACGT", false));
    }
    // Takes options by value, so filling in the working folder changes only the copy and a caller
    // can use the same options for several runs.
    RunResult Convert(const std::vector<std::string>& args, RunOptions options = {}) const
    {
        if (options.workDir.empty()) options.workDir = dir.Path();
        return Run(CORVANE_PROGRAM, args, options);
    }
    TempDir dir;
};

TEST(ConverterAppTest, HelpWordsPrintBannerRuleAndHelpEvenBesideInvalidWords)
{
    Project project;
    WriteFile(project.dir / ".corvanerc", "nonsense\n");   // never read for the help
    // In the last case -x is invalid and -d could take "-h" as its value, yet the help still wins
    // with status 0.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-h"}, {"-help"}, {"--help"}, {"-x", "-d", "-h"}}) {
        const RunResult result = project.Convert(args);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_EQ(result.err, kBanner + kRule + kHelp) << args[0];
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(FileExists(project.dir / "phd_dir/read.phd.1"));
}

TEST(ConverterAppTest, VersionWordWinsWhereverItStands)
{
    Project project;
    // Version beats help in either order, and beats an invalid flag before it. The expected text
    // has no rule under the banner, unlike the help.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-version"}, {"--version"}, {"-help", "-version"}, {"--version", "-h"}, {"-x", "--version"}}) {
        const RunResult result = project.Convert(args);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_EQ(result.err, kVersion) << args[0];
        EXPECT_EQ(result.out, "");
    }
}

TEST(ConverterAppTest, InvalidFlagsAndMissingValuesEndWithStatusOne)
{
    Project project;
    // "-O" shows that flags are case-sensitive, and "extra" that a bare word counts as an invalid
    // flag. A missing value is reported with the spelling the user typed, `-d' or `-dir'.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-x"}, "in COMMAND LINE: invalid flag `-x'"},
        {{"-O"}, "in COMMAND LINE: invalid flag `-O'"},
        {{"-o", "extra"}, "in COMMAND LINE: invalid flag `extra'"},
        {{"-d"}, "in COMMAND LINE: `-d' requires an argument."},
        {{"-o", "-dir"}, "in COMMAND LINE: `-dir' requires an argument."},
        {{"-l"}, "in COMMAND LINE: `-l' requires an argument."},
        {{"-list"}, "in COMMAND LINE: `-list' requires an argument."},
    };
    for (const auto& [args, message] : cases) {
        const RunResult result = project.Convert(args);
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_EQ(result.err, kBanner + kRule + "ERROR: " + message + "\n" + kTerminating);
    }
    EXPECT_FALSE(FileExists(project.dir / "phd_dir/read.phd.1"));
}

// A flag value is taken whatever it looks like: "-d -o" makes "-o/" the data
// folder and leaves overwriting off.
TEST(ConverterAppTest, FlagValueIsTheNextWordWhateverItIs)
{
    Project project;
    MakeDir(project.dir / "-o");
    for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir"}) MakeDir(project.dir / ("-o/" + std::string(folder)));
    WriteFile(project.dir / "-o/chromat_dir/x.scf", MakeScf(SmallTrace(), '2', 2));
    // The old text is the probe for -o: had the word also been taken as the overwrite flag, this
    // file would have been replaced.
    WriteFile(project.dir / "-o/phd_dir/x.phd.1", "old\n");
    const RunResult result = project.Convert({"-d", "-o"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(project.dir / "-o/phd_dir/x.phd.1"), "old\n");
    EXPECT_FALSE(FileExists(project.dir / "phd_dir/read.phd.1"));
}

// A flag given twice takes effect twice; the later value stays.
TEST(ConverterAppTest, LaterValueOfARepeatedFlagWins)
{
    Project project;
    WriteFile(project.dir / "list", "read.ab1\n");
    // Neither "missing" nor "nowhere" exists, so the run can succeed only if the second value of
    // each flag replaces the first, across the short and long spellings.
    RunResult result = project.Convert({"-l", "missing", "-list", "list", "-d", "nowhere", "-dir", "."});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(FileExists(project.dir / "phd_dir/read.phd.1"));

    result = project.Convert({"-l", "list", "-l", "missing"});
    EXPECT_EQ(result.status, 1);
    // This message has no line end of its own before the closing text, whereas the flag errors add
    // one.
    EXPECT_EQ(result.err, kBanner + kRule + "ERROR: can not open the file missing" + kTerminating);
}

TEST(ConverterAppTest, MalformedRcFileLinesNameFileAndLine)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\n# a comment\n", "line 2: invalid option: #"},
        {"chromatdir\n", "line 1: `chromatdir' requires an argument"},
        {"flag -o\n\n  \nphddir   \n", "line 4: `phddir' requires an argument"},
        {"polydir\r\n", "line 1: `polydir' requires an argument"},
        {"Flag -o\n", "line 1: invalid option: Flag"},
    };
    for (const auto& [text, message] : cases) {
        Project project;
        const std::string rc = project.dir / ".corvanerc";
        WriteFile(rc, text);
        const RunResult result = project.Convert({});
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_EQ(result.err, kBanner + kRule + "Reading file " + rc + "\n" + "ERROR: in " + rc +
                                  message + "\n" + kTerminating);
        EXPECT_FALSE(FileExists(project.dir / "phd_dir/read.phd.1"));
    }
}

TEST(ConverterAppTest, RcFileFlagErrorsNameTheRcFile)
{
    Project project;
    // The valid -o comes first, so the error must name the one bad flag and not the whole line.
    // Unlike a malformed line, it is reported with the bare file name and no line number.
    WriteFile(project.dir / ".corvanerc", "flag -o -q\n");
    const RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kBanner + kRule + "Reading file " + project.dir / ".corvanerc" + "\n" +
                              "ERROR: in .corvanerc file: invalid flag `-q'\n" + kTerminating);
}

TEST(ConverterAppTest, RcFileFoldersAndFlagsTakeEffectAndTheCommandLineWins)
{
    Project project;
    MakeDir(project.dir / "traces");
    MakeDir(project.dir / "phds");
    MakeDir(project.dir / "polys");
    MakeDir(project.dir / "other");
    // The rc file's folder names are looked up below the data folder, so "other" needs the same
    // three folders for the second run.
    for (const char* folder : {"traces", "phds", "polys"}) MakeDir(project.dir / ("other/" + std::string(folder)));
    WriteFile(project.dir / "traces/t.ab1", MakeAbif(SmallTrace(), "ACGT", false));
    WriteFile(project.dir / "other/traces/u.ab1", MakeAbif(SmallTrace(), "ACGT", false));
    WriteFile(project.dir / "phds/t.ab1.phd.1", "old\n");
    // Covers what the reader tolerates: a further word after the value, a leading tab, a closing
    // '/', and several flag lines that add up. -help and -version are accepted here without ending
    // the run.
    WriteFile(project.dir / ".corvanerc",
              "chromatdir traces ignored\n"
              "\tphddir phds\n"
              "polydir polys/\n"
              "flag -o -help\n"
              "flag -version -d other\n");

    // The rc file's -o and the command line's -s both hold; its -d loses.
    RunResult result = project.Convert({"-s", "-d", "."});
    ASSERT_EQ(result.status, 0) << result.err;
    // The new contents show the rc file's -o at work, and the ".ab1" kept in the name shows the
    // command line's -s.
    EXPECT_NE(ReadFile(project.dir / "phds/t.ab1.phd.1"), "old\n");
    EXPECT_FALSE(FileExists(project.dir / "other/phds/u.ab1.phd.1"));

    // Without -d on the command line the rc file's data folder is used.
    result = project.Convert({});
    ASSERT_EQ(result.status, 0) << result.err;
    // Without -s the extension is dropped, so u.ab1 gives u.phd.1 and not u.ab1.phd.1.
    EXPECT_TRUE(FileExists(project.dir / "other/phds/u.phd.1"));
    EXPECT_FALSE(FileExists(project.dir / "phds/t.phd.1"));
}

TEST(ConverterAppTest, RcFileIsLookedForInWorkHomeAndToolFolderInThisOrder)
{
    Project project;
    TempDir home, tool;
    MakeDir(project.dir / "chromat_two");
    MakeDir(project.dir / "chromat_three");
    WriteFile(project.dir / "chromat_two/two.scf", MakeScf(SmallTrace(), '2', 2));
    WriteFile(project.dir / "chromat_three/three.scf", MakeScf(SmallTrace(), '2', 2));
    // Each rc file names a different trace folder, so the output's name (two or three) tells which
    // file was obeyed, besides the path in the message.
    WriteFile(home / ".corvanerc", "chromatdir chromat_two\n");
    WriteFile(tool / ".corvanerc", "chromatdir chromat_three\n");
    const std::string tail = "\n   0% done\n 100% done\n";

    // The home folder's file when the working folder has none.
    RunOptions options;
    options.home = home.Path();
    options.env["TERVALION_PATH"] = tool.Path();
    RunResult result = project.Convert({}, options);
    EXPECT_EQ(result.err, kBanner + kRule + "Reading file " + home / ".corvanerc" + tail);
    EXPECT_TRUE(FileExists(project.dir / "phd_dir/two.phd.1"));

    // TERVALION_PATH with or without its '/' when no other file opens.
    for (const std::string& path : {tool.Path(), tool.Path() + "/"}) {
        // The home folder is left unset, so Run supplies an empty one and the search gets as far
        // as TERVALION_PATH. Both spellings must print the same path, with a single '/'.
        RunOptions toolOnly;
        toolOnly.env["TERVALION_PATH"] = path;
        result = project.Convert({"-o"}, toolOnly);
        EXPECT_EQ(result.err, kBanner + kRule + "Reading file " + tool / ".corvanerc" + tail);
    }
    EXPECT_TRUE(FileExists(project.dir / "phd_dir/three.phd.1"));

    // The working folder's file comes first.
    WriteFile(project.dir / ".corvanerc", "flag -o\n");
    // These options still name the home and tool folders, so all three rc files can be found and
    // only the order decides.
    result = project.Convert({}, options);
    EXPECT_EQ(result.err, kBanner + kRule + "Reading file " + project.dir / ".corvanerc" +
                              "\n   0% done\n 100% done\n");

    // TERVALION_PATH naming a folder without the file: no rc file, no message.
    TempDir bare;
    RunOptions none;
    none.env["TERVALION_PATH"] = bare.Path();
    // The working folder's file would otherwise be found first and hide the case under test.
    std::remove((project.dir / ".corvanerc").c_str());
    result = project.Convert({}, none);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, kBanner + kRule + "   0% done\n 100% done\n");
}

// The run waits on a list file that is a FIFO that goes on after its first
// line; the fatal signal then prints the critical-error banner and becomes
// the exit status.
TEST(ConverterAppTest, FatalSignalsPrintTheBannerAndEndWithTheirNumber)
{
    for (int signalNumber : {SIGSEGV, SIGBUS}) {
        Project project;
        // Must outlive the run: while the test holds the FIFO open, the program stays waiting
        // inside its list and cannot finish before the signal comes.
        const TestSupport::WaitingFifo list(project.dir / "list", "a.scf\n");
        RunOptions options;
        options.signalWhen = [&list] { return list.LineRead(); };
        options.signalNumber = signalNumber;
        const RunResult result = project.Convert({"-l", "list"}, options);
        // Run gives 128 + the number when a signal ends the program, so the plain number (11 for
        // SIGSEGV on Linux, not 139) shows that the program caught the signal and exited by
        // itself.
        EXPECT_EQ(result.status, signalNumber);
        const std::string rule68(68, '-');
        // The 37 spaces pad the 31 characters of the message line to 68, the width of the rules
        // around it.
        EXPECT_EQ(result.err, kBanner + kRule + "\n" + rule68 + "\n A critical error has occurred." +
                                  std::string(37, ' ') + "\n" + rule68 + "\n\n");
    }
}

}  // namespace
