// tervalion as a user runs it, in fresh project folders: help and version,
// the banner, flags, the rc file, the path set-up messages, exit statuses and
// signals. Standard error is compared byte for byte up to the first message
// of the analysis or of tag clearing; the analysis is tested elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "Application.h"
#include "TestSupport.h"

using TestSupport::FileExists;
using TestSupport::MakeDir;
using TestSupport::ReadFile;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Set-up output is compared byte for byte, so the 62 dashes and each newline count. Runs that
// answer a help or version request print their own text instead of this banner.
const std::string banner = "\nTERVALION  Version 6.15\n" + std::string(62, '-') + "\n";
// Begins with two newlines of its own. After a message that already ends in a newline this leaves
// two blank lines before the closing line; after one that does not, such as "no ACE file was found
// in ...", it leaves one. Some rc file errors, such as an unknown key, end the run with status 1
// without this text.
const std::string terminating = "\n\nTERVALION is terminating.\n\n";
// Comes before the errors about the navigation files in the expected texts, but is absent from
// errors about the report's own folder, which arise before the destination is announced.
const std::string toStandardOutput = "Writing output to standard output.\n\n";

// The trailing blanks in the -group and -rcfile rows are part of the text: both rows have no
// default but are padded to 67 characters. An editor that strips blanks inside the literals would
// break the comparison with the program's output.
const std::string helpText =
    "\nTERVALION  Version 6.15"
    "\n -------------------------------------------------------------------------"
    "\n flag               function                    arguments          default"
    "\n ---------------    ------------------------    ---------------    -------"
    "\n -ace       (-a)    set ace file                ace file"
    "\n -block             set/remove output blocks    +/- block name"
    "\n -clear             remove Tervalion tags"
    "\n -dir       (-d)    set data directory          directory"
    "\n -flanking  (-f)    set site flanking length    0 - 50             10"
    "\n -group     (-g)    select reads                regular exp.       "
    "\n -help      (-h)    print this information"
    "\n -inav              indel navigation file       * file/on/off      indel.nav"
    "\n -indel     (-i)    mark indels                 ** 1 - 30          off"
    "\n -iscore            score limit for indels      0 - 99             80"
    "\n -ms                mark microsatellites        * on/off/x         off"
    "\n -nav       (-n)    set navigation file         * file/on/off      tervalion.nav"
    "\n -output    (-o)    set output file             * file/on/off      tervalion.out"
    "\n -quality   (-q)    set quality limit           0 - 50             25"
    "\n -rank      (-r)    set rank limit              * 1 - 6            0"
    "\n -rcfile            load config from file       config file        "
    "\n -ref               show reference positions    * ref ID/on/off    .REF"
    "\n -refcomp           compare with reference      * ref ID/on/off    .REF"
    "\n -source    (-s)    set source ID positions     posn1 posn2"
    "\n -score             set score limit             0 - 99             70"
    "\n -snp               mark SNPs                   * het/hom/on/off   on"
    "\n -tag       (-t)    set tag type                g / p / r          genotype"
    "\n -update            update ace and phd files    * on/off           on"
    "\n -verbosity (-v)    set verbosity               0 / 1 / 2          0"
    "\n -version           print Tervalion version"
    "\n -window    (-w)    set window length           5 - 50             20"
    "\n -xml               print output in XML         * on/off           off"
    "\n\n * The argument is optional."
    "\n ** This optional argument sets the upper limit for indel length (default 15)"
    "\n -------------------------------------------------------------------------\n\n";

// A project folder: edit_dir/ with one ACE file, phd_dir/ and poly_dir/.
class Project {
public:
    // The ACE header "AS 0 0" declares no contigs and no reads, so a run that gets through its
    // set-up has nothing to analyse and still ends with status 0. The program finds proj.ace.1 by
    // itself, as most cases pass no -ace.
    Project()
    {
        MakeDir(dir / "edit_dir");
        MakeDir(dir / "phd_dir");
        MakeDir(dir / "poly_dir");
        WriteFile(dir / "edit_dir/proj.ace.1", "AS 0 0\n");
    }

    // Joins names without looking at the disk, so it also serves for files that must not exist. A
    // name ending in '/' keeps it, as the messages about folders need; without a name the result
    // is the project folder with a '/' at its end.
    std::string Path(const std::string& name = "") const { return dir.Path() + "/" + name; }

    // Takes the options by value, so that filling in the working folder leaves the caller's copy
    // alone.
    RunResult Run(const std::vector<std::string>& args, RunOptions options = RunOptions()) const
    {
        // Relative names in the arguments, such as "missing.rc" or "edit_dir", are meant from the
        // project folder. A caller that sets its own working folder, such as edit_dir itself,
        // keeps it.
        if (options.workDir.empty())
            options.workDir = dir.Path();
        return TestSupport::Run(TERVALION_PROGRAM, args, options);
    }

private:
    TempDir dir;
};

// Standard error up to the first message after the set-up: the ACE file
// being read, or tag clearing starting.
std::string SetUpPart(const std::string& err)
{
    // The order of this list decides the cut, not the position in the text: the second message is
    // looked for only when the first is absent.
    for (const char* next : {"Reading the ACE file ", "Clearing Tervalion tags"}) {
        std::string::size_type at = err.find(next);
        if (at != std::string::npos)
            return err.substr(0, at);
    }
    // Neither message was printed, so the run ended during its set-up, or only gave help or its
    // version. The whole text is then compared, down to its last newline.
    return err;
}

// Cases fill this by position: arguments, expected text, status. The text is what SetUpPart
// leaves, so for a run that succeeds it stops before the first message of the analysis.
struct Expected {
    std::vector<std::string> args;
    std::string err;
    int status;
};

// All cases run one after another in the same project, so a file written by one, such as a report,
// is there for the next. A case that needs an untouched folder, or spoils it, needs a Project of
// its own.
void Check(const Project& project, const std::vector<Expected>& cases)
{
    for (const Expected& c : cases) {
        // Names the failing case in the output. The brackets show where each argument begins and
        // ends: {"-output", "a b"} becomes "[-output][a b]", which differs from three separate
        // words.
        std::string joined;
        for (const std::string& arg : c.args)
            joined += "[" + arg + "]";
        RunResult result = project.Run(c.args);
        EXPECT_EQ(SetUpPart(result.err), c.err) << joined;
        EXPECT_EQ(result.status, c.status) << joined;
        // A run that got through its set-up reports; its report goes to
        // standard output unless a file is named.
        if (result.status != 0) {
            // A run that fails in its set-up must not have begun a report, so even the header
            // would be an error here.
            EXPECT_EQ(result.out, "") << joined;
        }
    }
}

}  // namespace

// Compares the program's output with helpText first and then measures the constant itself. As the
// two must be equal, the column rules hold for what the user sees as well.
TEST(TervalionTest, HelpTextHasItsValuesInColumn68)
{
    Project project;
    RunResult result = project.Run({"-h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(SetUpPart(result.err), helpText);

    // Every row that shows a value starts it in column 68; the -group and
    // -rcfile rows are padded to that column too.
    std::size_t start = 0;
    int valueRows = 0;
    int paddedRows = 0;
    // The walk relies on the text ending in a newline. Otherwise find would return npos for the
    // last line, end + 1 would wrap round to 0, and the loop would start again from the top
    // without end.
    while (start < helpText.size()) {
        std::size_t end = helpText.find('\n', start);
        std::string line = helpText.substr(start, end - start);
        start = end + 1;
        // Leaves the rows of flags that reach the last column. The first test drops the title, the
        // column heads and the footnotes, the second the lines of dashes, and the length test
        // drops flags without a default, such as -ace, whose rows end earlier.
        if (line.compare(0, 2, " -") != 0 || line.compare(0, 3, " --") == 0 || line.size() < 67)
            continue;
        // Index 66 is column 67, the blank that separates the default from the arguments before
        // it.
        EXPECT_EQ(line[66], ' ') << line;
        // Exactly 67 characters means that the row is blank up to the last column and has nothing
        // in it. With one character more, index 67, which is column 68, must hold the start of the
        // value.
        if (line.size() == 67) {
            ++paddedRows;
        } else {
            EXPECT_NE(line[67], ' ') << line;
            ++valueRows;
        }
    }
    // The counts keep the loop from passing by skipping every row. A new flag with a default
    // raises 18 by one, and a padded row without a default raises 2.
    EXPECT_EQ(valueRows, 18);
    EXPECT_EQ(paddedRows, 2);
}

// The first help or version request in argument order decides, whatever stands around it:
// {"-version", "-help"} prints the version and {"-help", "--version"} the help. Invalid flags
// before it and missing rc files go unreported. The spelling must be exact, so "-Help" and
// "---version" fall through to the parser and fail as invalid flags.
TEST(TervalionTest, HelpAndVersionComeFirst)
{
    Project project;
    // The program and this test share the start-up code, and so its stamp.
    Tervalion::Options startUp;
    Tervalion::Application::AssignStartUpValues(startUp);
    const std::string version = "\nTERVALION  Version 6.15\nBuild " + startUp.buildStamp + "\n";
    Check(project, {
        {{"-h"}, helpText, 0},
        {{"-help"}, helpText, 0},
        {{"--help"}, helpText, 0},
        {{"-version"}, version, 0},
        {{"--version"}, version, 0},
        {{"-version", "-help"}, version, 0},
        {{"-help", "--version"}, helpText, 0},
        {{"-bogus", "x", "-version"}, version, 0},
        {{"-q", "-h"}, helpText, 0},
        {{"-rcfile", "missing.rc", "--help"}, helpText, 0},
        // A request acts even where it would be another flag's value.
        {{"-rcfile", "-h"}, helpText, 0},
        {{"-ace", "--version", "-x"}, version, 0},
        {{"-Help"}, banner + "ERROR in COMMAND LINE : invalid flag -Help\n" + terminating, 1},
        {{"---version"}, banner + "ERROR in COMMAND LINE : invalid flag ---version\n" + terminating, 1},
    });
}

// A flag that needs a value takes the next word even if it looks like a flag, so "-v -indel"
// complains about the value `-indel'. The -w case uses 4294967316, which is 2^32 + 20: cut to 32
// bits it would be 20, within 5 to 50, and would pass, so the range must be checked on the full
// number.
TEST(TervalionTest, BannerFlagsAndStatuses)
{
    Project project;
    Check(project, {
        {{}, banner + toStandardOutput, 0},
        {{"-q", "30", "-xml", "-nav", "sites-1"}, banner + toStandardOutput, 0},
        {{"-x"}, banner + "ERROR in COMMAND LINE : invalid flag -x\n" + terminating, 1},
        {{"proj.ace.1"}, banner + "ERROR in COMMAND LINE : invalid flag proj.ace.1\n" + terminating, 1},
        {{"-q", "abc"}, banner + "ERROR in COMMAND LINE : invalid argument to -q: `abc'\n\n" + terminating, 1},
        {{"-quality", "60"},
         banner + "ERROR in COMMAND LINE : invalid argument to -quality: `60'\n"
                  "  Must be a number from 0 to 50.\n" + terminating,
         1},
        {{"-v", "-indel"},
         banner + "ERROR in COMMAND LINE : invalid argument to -v: `-indel'\n"
                  "  Verbosity must be in range 0 - 3\n" + terminating,
         1},
        {{"-w", "4294967316"},
         banner + "ERROR in COMMAND LINE : invalid argument to -w: `4294967316'\n"
                  "  Must be a number from 5 to 50.\n" + terminating,
         1},
        {{"-rcfile"}, banner + "Error: `-rcfile' requires a single argument\n" + terminating, 1},
        {{"-q", "20", "-rcfile"}, banner + "Error: `-rcfile' requires a single argument\n" + terminating, 1},
        {{"-rcfile", "missing.rc"}, banner + "Error: cannot open `missing.rc' for reading\n" + terminating, 1},
        // A folder is no rc file.
        {{"-rcfile", "edit_dir"}, banner + "Error: cannot open `edit_dir' for reading\n" + terminating, 1},
        // Each argument reaches the parser followed by one blank.
        {{"-output", "a b", "-xml"},
         banner + "Writing output to file " + project.Path("edit_dir/a b") + "\n\n", 0},
    });
}

// Covers short and long names, optional arguments left out, switch words in capitals and both ends
// of several ranges, such as 0 and 50 for the flanking length. Some flags here, such as -idat,
// -keep, -lomem and -md, are accepted although the help text does not list them.
TEST(TervalionTest, EveryFlagsAcceptedForms)
{
    Project project;
    // After -block, "-POLY" is a block name with its sign and not a flag. "-iscore 55.5" shows
    // that score limits may have a fraction.
    const std::vector<std::vector<std::string>> forms = {
        {"-a", "proj.ace.1"}, {"-ace", "edit_dir/proj.ace.1"}, {"-block", "-POLY", "+coverage", "xSAMPLE"},
        {"-clear"}, {"-d", "."}, {"-dir", project.Path()}, {"-f", "0"}, {"-flanking", "50"},
        {"-g", "^r"}, {"-group", "x|y"}, {"-i"}, {"-indel", "12"}, {"-idat"}, {"-inav"},
        {"-inav", "off"}, {"-inav", "my-indels"}, {"-iscore", "55.5"}, {"-iscore"}, {"-keep"},
        {"-lomem"}, {"-lomem", "OFF"}, {"-md", "4", "5"}, {"-md"}, {"-ms"}, {"-ms", "x"}, {"-n"},
        {"-nav", "sites"}, {"-o", "OFF"}, {"-q", "0"}, {"-quality", "50"}, {"-r"}, {"-r", "off"},
        {"-rank", "6"}, {"-ref"}, {"-ref", "MYREF"}, {"-refcomp", "on"}, {"-s", "3", "6"},
        {"-source", "/_"}, {"-s", "off"}, {"-score", "99"}, {"-score"}, {"-snp", "het"}, {"-snp"},
        {"-t", "r"}, {"-tag", "polymorphism"}, {"-update"}, {"-update", "on"}, {"-v", "3"},
        {"-verbosity", "0"}, {"-w", "5"}, {"-window", "50"}, {"-xml"}, {"-xml", "off"},
    };
    std::vector<Expected> cases;
    // One expected text fits all these forms because none sends the report to a file; "-o OFF"
    // names standard output explicitly.
    for (const std::vector<std::string>& args : forms)
        cases.push_back({args, banner + toStandardOutput, 0});
    const std::string toFile = banner + "Writing output to file ";
    // These two do name a report file, so their text differs. Without an argument the name is
    // tervalion.out, and a bare name is placed in the ACE file's folder, not in the working
    // folder.
    cases.push_back({{"-o"}, toFile + project.Path("edit_dir/tervalion.out") + "\n\n", 0});
    cases.push_back({{"-output", "run-1.out", "-xml"}, toFile + project.Path("edit_dir/run-1.out") + "\n\n", 0});
    Check(project, cases);
}

// Each message repeats the flag as it was typed, short or long, and quotes the word at fault, not
// the first one: "-source 4 2" quotes `2', and a missing value is quoted as `'. Valid flags before
// the fault do not hide it, as "-ms on -md 3 y" shows.
TEST(TervalionTest, FlagErrors)
{
    Project project;
    const std::string error = banner + "ERROR in COMMAND LINE : invalid argument to ";
    // Whether a word with a dash is a value depends on the flag before it: -q needs one and so
    // rejects "-5" by its range, while -score can stand alone, so that "-x" after it is an invalid
    // flag. A score of 99.5 is refused, though cutting the fraction would give 99. Source
    // positions 1 to 200 would make an ID of 200 characters, over the limit of 127.
    Check(project, {
        {{"-f", "51"}, error + "-f: `51'\n  Must be a number from 0 to 50.\n" + terminating, 1},
        {{"-w"}, error + "-w: `'\n\n" + terminating, 1},
        {{"-indel", "0"},
         error + "-indel: `0'\n  Maximum insertion/deletion lengths must be positive integers\n" + terminating, 1},
        {{"-iscore", "x"}, error + "-iscore: `x'\n  Must be a number from 0 to 99.\n" + terminating, 1},
        {{"-score", "-x"}, banner + "ERROR in COMMAND LINE : invalid flag -x\n" + terminating, 1},
        {{"-r", "0"}, error + "-r: `0'\n  Must be a number from 1 to 6.\n" + terminating, 1},
        {{"-snp", "both"}, error + "-snp: `both'\n\n" + terminating, 1},
        {{"-tag", "G"}, error + "-tag: `G'\n\n" + terminating, 1},
        {{"-lomem", "yes"}, error + "-lomem: `yes'\n\n" + terminating, 1},
        {{"-ms", "on", "-md", "3", "y"}, error + "-md: `y'\n\n" + terminating, 1},
        {{"-block", "+POLY", "FOO"}, error + "-block: `FOO'\n\n" + terminating, 1},
        {{"-s", "/ab"}, error + "-s: `/ab'\n  The -source argument must be a single character.\n" + terminating, 1},
        {{"-source", "0", "2"}, error + "-source: `0'\n  Must be positive integers.\n" + terminating, 1},
        {{"-source", "4", "2"},
         error + "-source: `2'\n  Second must be greater than or equal to first.\n" + terminating, 1},
        {{"-source", "4"}, error + "-source: `'\n  Too few arguments to -source.\n" + terminating, 1},
        {{"-source", "1", "200"},
         error + "-source: `200'\n  Source ID length must not be greater than 127 characters.\n" + terminating, 1},
        {{"-v", "9"}, error + "-v: `9'\n  Verbosity must be in range 0 - 3\n" + terminating, 1},
        {{"-update", "no"}, error + "-update: `no'\n\n" + terminating, 1},
        {{"-xml", "1"}, error + "-xml: `1'\n\n" + terminating, 1},
        {{"-i", "abc"}, error + "-i: `abc'\n\n" + terminating, 1},
        {{"-score", "99.5"}, error + "-score: `99.5'\n  Must be a number from 0 to 99.\n" + terminating, 1},
        {{"-iscore", "abc"}, error + "-iscore: `abc'\n  Must be a number from 0 to 99.\n" + terminating, 1},
        {{"-ms", "y"}, error + "-ms: `y'\n\n" + terminating, 1},
        {{"-s", "maybe"}, error + "-s: `maybe'\n\n" + terminating, 1},
        {{"-t"}, error + "-t: `'\n\n" + terminating, 1},
        {{"-verbosity"}, error + "-verbosity: `'\n  Verbosity must be in range 0 - 3\n" + terminating, 1},
        {{"-q", "-5"}, error + "-q: `-5'\n  Must be a number from 0 to 50.\n" + terminating, 1},
        {{"-source", "2", "-4294967297"},
         error + "-source: `-4294967297'\n  Second must be greater than or equal to first.\n" + terminating, 1},
    });
}

TEST(TervalionTest, RcFileNamedOnTheCommandLine)
{
    Project project;
    // Both first.rc and .tervalionrc hold a bad flag, so loading either by mistake ends the run
    // with an error. Only second.rc gives a run that succeeds, and its report name shows that its
    // flag was applied.
    WriteFile(project.Path("first.rc"), "flag -q 99\n");
    WriteFile(project.Path("second.rc"), "# second\nflag -output second.out\n");
    WriteFile(project.Path(".tervalionrc"), "flag -x\n");
    // The later -rcfile wins, no search is made, and neither name reaches the parser.
    Check(project, {
        {{"-rcfile", "first.rc", "-rcfile", "second.rc"},
         banner + "Loading options from second.rc\nWriting output to file "
             + project.Path("edit_dir/second.out") + "\n\n",
         0},
        {{"-rcfile", "first.rc"},
         banner + "Loading options from first.rc\nERROR in first.rc: invalid argument to -q: `99'\n"
                  "  Must be a number from 0 to 50.\n" + terminating,
         1},
        // The command line overrides the rc file's flags.
        {{"-rcfile", "second.rc", "-o", "cmd.out"},
         banner + "Loading options from second.rc\nWriting output to file "
             + project.Path("edit_dir/cmd.out") + "\n\n",
         0},
    });
}

TEST(TervalionTest, RcFileKeysAndErrors)
{
    Project project;
    // The case with "acedir asm" needs an ACE file in that folder to get through the set-up. Its
    // report then lands in asm/, which shows that a bare report name follows the ACE folder.
    MakeDir(project.Path("asm"));
    WriteFile(project.Path("asm/other.ace"), "AS 0 0\n");
    const std::string rc = project.Path(".tervalionrc");
    // An rc file found by the search is named by its full path, while one given with -rcfile is
    // named as it was typed.
    const std::string loading = banner + "Loading options from " + rc + "\n";
    struct Case {
        std::string contents;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {"acedir asm #folder\noutputfile r.out\nflag -output\n",
         loading + "Writing output to file " + project.Path("asm/r.out") + "\n\n", 0},
        {"phddir seqs\n", loading + "ERROR: no such file or directory: " + project.Path("seqs/") + "\n" + terminating, 1},
        {"# comment\n\nbogus 1\n", loading + "in " + rc + "line 3: unknown option `bogus'\n", 1},
        {"acedir asm # two words\n", loading + "too many arguments to `two'\n", 1},
        {"ranks 99 95 90 70\n",
         loading + "in " + rc + "line 1: `ranks' requires exactly 5 values between 0 and 99\n", 1},
        {"ranks 1 2 3 4 4294967396\n",
         loading + "in " + rc + "line 1: `ranks' requires exactly 5 values between 0 and 99\n", 1},
        {"date ymd\nnavfile a b", loading + "in " + rc + "line 2: `navfile' requires a single argument\n", 1},
        {"flag\n", loading + "in " + rc + "line 1: `flag' requires one or more arguments\n", 1},
        {"date never\n", loading + "in " + rc + "line 1: invalid argument to `date' flag\n", 1},
        {"flag -nav\nflag -bogus\n", loading + "ERROR in " + rc + ": invalid flag -bogus\n" + terminating, 1},
        {"# nothing but comments\n\n", loading + toStandardOutput, 0},
        // Every key in one file, and a last line without a newline.
        {"acedir edit_dir\nphddir phd_dir/\npolydir poly_dir\noutputfile o.out\nnavfile n\n"
         "refID .MYREF\ncolumntag c\ncolumnindeltag ci\nverifiedtag v\nmanualtag m\n"
         "indelhettag h\nranks 10 20 30 40 50\ndate YYMD\nflag -q 20",
         loading + toStandardOutput, 0},
        {"polydir seqs\n", loading + "ERROR: no such file or directory: " + project.Path("seqs/") + "\n" + terminating, 1},
        // The navigation file gets its ".nav": "sub/" names the file ".nav" in sub/.
        {"navfile sub/\n",
         loading + toStandardOutput + "ERROR: no such file or directory: " + project.Path("sub/") + "\n" + terminating, 1},
        {"phddir a #note\n", loading + "in " + rc + "line 1: `phddir' requires a single argument\n", 1},
        {"ranks 5 4 3 2 1 #c\n", loading + "in " + rc + "line 1: `ranks' requires exactly 5 values between 0 and 99\n", 1},
        {"ranks 1 2 3 4 100\n", loading + "in " + rc + "line 1: `ranks' requires exactly 5 values between 0 and 99\n", 1},
        {"ranks 1 2 3.5 4 5\n", loading + "in " + rc + "line 1: `ranks' requires exactly 5 values between 0 and 99\n", 1},
        {"date\n", loading + "in " + rc + "line 1: `date' requires a single argument\n", 1},
        {"date dmy x\n", loading + "in " + rc + "line 1: `date' requires a single argument\n", 1},
        {"flag  \t \n", loading + "in " + rc + "line 1: `flag' requires one or more arguments\n", 1},
        {"ACEDIR asm\n", loading + "in " + rc + "line 1: unknown option `ACEDIR'\n", 1},
        // -rcfile in a flag line only names a file; none is loaded then.
        {"flag -rcfile other.rc\n", loading + toStandardOutput, 0},
        {"flag -rcfile\n",
         loading + "ERROR in " + rc + ": invalid argument to -rcfile: `'\n  `-rcfile' requires a single argument.\n"
             + terminating,
         1},
    };
    for (const Case& c : cases) {
        // The same rc file is overwritten for each case, so the contents never add up from one
        // case to the next.
        WriteFile(rc, c.contents);
        RunResult result = project.Run({});
        EXPECT_EQ(SetUpPart(result.err), c.err) << c.contents;
        EXPECT_EQ(result.status, c.status) << c.contents;
    }

    // Each key of one word, without its word and with two, on line 2.
    for (const char* key : {"acedir", "phddir", "polydir", "outputfile", "navfile", "refID", "columntag",
                            "columnindeltag", "verifiedtag", "manualtag", "indelhettag"}) {
        const std::string message = loading + "in " + rc + "line 2: `" + key + "' requires a single argument\n";
        for (const std::string& words : {std::string(""), std::string(" a b")}) {
            WriteFile(rc, "\n" + std::string(key) + words + "\n");
            RunResult result = project.Run({});
            EXPECT_EQ(SetUpPart(result.err), message) << key << words;
            EXPECT_EQ(result.status, 1) << key << words;
        }
    }
}

// The steps build on each other and no file is removed again. The rc files are added from the
// lowest rank to the highest, TERVALION_PATH, then the home folder, then the working folder, and
// each new one must hide those before it. In another order the later steps would prove nothing.
TEST(TervalionTest, RcFileSearchOrder)
{
    Project project;
    TempDir home;
    TempDir extra;
    const std::string homeRc = home / ".tervalionrc";
    const std::string extraRc = extra / ".tervalionrc";
    const std::string workRc = project.Path(".tervalionrc");
    // Gives the program a fresh home folder, so that an rc file of the user who runs the tests
    // cannot be found. It captures by reference and sees the folders as they are at the moment of
    // each call.
    auto run = [&](const std::string& searchPath) {
        RunOptions options;
        options.home = home.Path();
        options.env["TERVALION_PATH"] = searchPath;
        return project.Run({}, options);
    };

    // Nothing anywhere, TERVALION_PATH empty: no rc file and no message.
    RunResult result = run("");
    EXPECT_EQ(SetUpPart(result.err), banner + toStandardOutput);

    // TERVALION_PATH set, but no rc file there.
    result = run(extra.Path());
    // Folders without an rc file are otherwise passed over in silence, but once TERVALION_PATH
    // names a folder, the file must be there.
    EXPECT_EQ(SetUpPart(result.err), banner + "ERROR: $TERVALION_PATH is set, but I cannot open the .tervalionrc file:\n"
                              + extraRc + "\n" + terminating);
    EXPECT_EQ(result.status, 1);

    // With or without a '/' at its end, exactly one '/' before the name.
    WriteFile(extraRc, "");
    for (const std::string& folder : {extra.Path(), extra.Path() + "/"}) {
        result = run(folder);
        EXPECT_EQ(SetUpPart(result.err), banner + "Loading options from " + extraRc + "\n" + toStandardOutput);
        EXPECT_EQ(result.status, 0);
    }

    // The home folder hides TERVALION_PATH, which is then not even probed.
    WriteFile(homeRc, "");
    // This folder does not exist. If the program looked into it, the run would end with the error
    // about $TERVALION_PATH seen above, so a normal start shows that the search stopped at the
    // home folder.
    result = run(project.Path("nowhere"));
    EXPECT_EQ(SetUpPart(result.err), banner + "Loading options from " + homeRc + "\n" + toStandardOutput);

    // The working folder hides the home folder.
    WriteFile(workRc, "");
    result = run(project.Path("nowhere"));
    EXPECT_EQ(SetUpPart(result.err), banner + "Loading options from " + workRc + "\n" + toStandardOutput);
    EXPECT_EQ(result.status, 0);
}

TEST(TervalionTest, PathSetUpMessages)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // A plain function pointer, so the lambdas cannot capture anything and get the project as
        // their argument. The expected text is made there because it holds paths that exist only
        // once the project does.
        std::string (*prepare)(const Project&);   // makes the fault, gives the expected tail
        int status;
    };
    const Case cases[] = {
        {"missing phd folder", {},
         [](const Project& p) {
             // rmdir removes only empty folders, which works because the project puts nothing into
             // phd_dir and poly_dir.
             rmdir(p.Path("phd_dir").c_str());
             return "ERROR: no such file or directory: " + p.Path("phd_dir/") + "\n" + terminating;
         },
         1},
        // A folder path ends in '/', so a file in its place is not found.
        {"poly folder is a file", {},
         [](const Project& p) {
             rmdir(p.Path("poly_dir").c_str());
             WriteFile(p.Path("poly_dir"), "");
             return "ERROR: no such file or directory: " + p.Path("poly_dir/") + "\n" + terminating;
         },
         1},
        {"unwritable ACE folder", {},
         [](const Project& p) {
             // Mode 0500 lets the owner list and enter the folder but not write in it. The
             // superuser is not bound by such modes, so the permission cases need the tests to run
             // as an ordinary user.
             chmod(p.Path("edit_dir").c_str(), 0500);
             return "ERROR: could not write to directory: " + p.Path("edit_dir/") + "\n" + terminating;
         },
         1},
        {"unwritable is fine without updating", {"-update", "off"},
         [](const Project& p) {
             chmod(p.Path("phd_dir").c_str(), 0500);
             return toStandardOutput;
         },
         0},
        {"unreadable PHD folder", {"-update", "OFF"},
         [](const Project& p) {
             // Mode 0300 allows writing and entering but not listing. With updating off the folder
             // need not be writable, yet it must still be readable.
             chmod(p.Path("phd_dir").c_str(), 0300);
             return "ERROR: could not read directory: " + p.Path("phd_dir/") + "\n" + terminating;
         },
         1},
        {"no ACE file", {},
         [](const Project& p) {
             // The two files put in place of the real one have names close to an ACE file's, one
             // in capitals and one with a negative number, and neither may be picked.
             unlink(p.Path("edit_dir/proj.ace.1").c_str());
             WriteFile(p.Path("edit_dir/PROJ.ACE"), "");
             WriteFile(p.Path("edit_dir/proj.ace.-1"), "");
             return "ERROR: no ACE file was found in " + p.Path("edit_dir/") + terminating;
         },
         1},
        {"report file", {"-output"},
         [](const Project& p) {
             return "Writing output to file " + p.Path("edit_dir/tervalion.out") + "\n\n";
         },
         0},
        {"report folder missing", {"-o", "results/run1.out"},
         [](const Project& p) {
             // A report name with a folder in it is taken from the working folder, hence results/
             // in the project and not in edit_dir.
             return "ERROR: no such file or directory: " + p.Path("results/") + "\n" + terminating;
         },
         1},
        {"unwritable report folder", {"-o", "locked/run1.out"},
         [](const Project& p) {
             MakeDir(p.Path("locked"));
             chmod(p.Path("locked").c_str(), 0500);
             return "ERROR: could not write to directory: " + p.Path("locked/") + "\n" + terminating;
         },
         1},
        // The navigation folders are checked even with the files switched off.
        {"unwritable nav folder", {"-nav", "locked/sites", "-nav", "off"},
         [](const Project& p) {
             // The later "-nav off" switches the file off but does not undo the name given before
             // it, so the folder of that name is still checked.
             MakeDir(p.Path("locked"));
             chmod(p.Path("locked").c_str(), 0500);
             return toStandardOutput + "ERROR: could not write to directory: " + p.Path("locked/") + "\n"
                    + terminating;
         },
         1},
        {"no report name", {"-o", "results/"},
         [](const Project& p) { return "ERROR: no output file specified in " + p.Path("results/") + terminating; },
         1},
        {"no nav name", {"-nav", "/tmp/"},
         [](const Project&) { return toStandardOutput + "ERROR: no nav file specified in /tmp/" + terminating; },
         1},
        {"no indel nav name", {"-inav", "x/"},
         [](const Project& p) {
             return toStandardOutput + "ERROR: no indel nav file specified in " + p.Path("x/") + terminating;
         },
         1},
        {"report cannot be opened", {"-o", "sub"},
         [](const Project& p) {
             // The folder edit_dir exists and is writable, so the path checks pass and the failure
             // comes only when the report is opened. The reason after the colon is the system's
             // own text.
             MakeDir(p.Path("edit_dir/sub"));
             return "ERROR: cannot open `" + p.Path("edit_dir/sub") + "' for writing: Is a directory\n" + terminating;
         },
         1},
    };
    for (const Case& c : cases) {
        // Each case has its own project, since the faults remove folders and change modes that the
        // next case relies on.
        Project project;
        // Must come before the run, as it makes the fault as well as the expected text.
        std::string tail = c.prepare(project);
        RunResult result = project.Run(c.args);
        EXPECT_EQ(SetUpPart(result.err), banner + tail) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        // Gives the folders normal modes again, because nothing can be removed from a folder that
        // is not writable. Where a case made no "locked" folder, chmod fails without effect.
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir", "locked"})
            chmod(project.Path(folder).c_str(), 0755);
    }
}

// Here the working folder is edit_dir itself, which has no edit_dir inside. The program must still
// find the ACE file and the neighbouring folders, and must name the report in edit_dir and not in
// a second level below it.
TEST(TervalionTest, StartedInsideTheAceFolder)
{
    Project project;
    RunOptions options;
    options.workDir = project.Path("edit_dir");
    RunResult result = project.Run({"-output"}, options);
    EXPECT_EQ(SetUpPart(result.err), banner + "Writing output to file " + project.Path("edit_dir/tervalion.out") + "\n\n");
    EXPECT_EQ(result.status, 0);
    // The report appears only when it is closed complete; whatever the run
    // wrote, no temporary file of it stays in the ACE folder.
    for (const std::string& entry : TestSupport::Entries(project.Path("edit_dir")))
        EXPECT_NE(entry.rfind(".tmp", 0), 0u) << entry;
}

TEST(TervalionTest, EarlierReportSurvivesClearingAndFailedSetUp)
{
    Project project;
    const std::string report = project.Path("edit_dir/tervalion.out");
    WriteFile(report, "earlier report\n");

    // Clearing tags makes no report, so even with -output the expected text is the banner alone,
    // without a line about where the output goes.
    RunResult result = project.Run({"-output", "-clear"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(SetUpPart(result.err), banner);
    EXPECT_EQ(ReadFile(report), "earlier report\n");

    // The fault is in the indel navigation folder, not in the report's, and the report must still
    // be left alone. No line about the report file precedes the error, whereas runs that report to
    // standard output announce that before such an error.
    result = project.Run({"-output", "-inav", "nowhere/indels"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(SetUpPart(result.err), banner + "ERROR: no such file or directory: " + project.Path("nowhere/") + "\n" + terminating);
    EXPECT_EQ(ReadFile(report), "earlier report\n");

    // A whole run replaces it with its complete report; nothing else stays
    // beside it.
    result = project.Run({"-output"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(report).rfind("BEGIN_MESSAGE\n", 0), 0u);
    // Comparing the whole listing, not just looking for the report, also catches a backup or a
    // temporary file that stays behind.
    EXPECT_EQ(TestSupport::Entries(project.Path("edit_dir")), (std::vector<std::string>{"proj.ace.1", "tervalion.out"}));
}

TEST(TervalionTest, Signals)
{
    struct Case {
        int signalNumber;
        std::string err;
    };
    // The text of the middle line has 31 characters and is padded with 37 blanks to 68, the width
    // of the dashes above and below.
    const std::string critical = "\n" + std::string(68, '-') + "\n A critical error has occurred."
                                 + std::string(37, ' ') + "\n" + std::string(68, '-') + "\n\n";
    const Case cases[] = {
        {SIGINT, "\nCaught signal 2\n"},
        {SIGTERM, "\nCaught signal 15\n"},
        {SIGSEGV, critical},
        {SIGBUS, critical},
    };
    for (const Case& c : cases) {
        Project project;
        // The run reads its rc file from a FIFO that goes on after its first
        // line, so that it is still in its set-up when the signal comes.
        const TestSupport::WaitingFifo rcFile(project.Path("wait.rc"), "# more to come\n");
        RunOptions options;
        // The signal is held back until the program has read the first line of the rc file. Sent
        // earlier, it could arrive before the "Loading options" line that the expected text
        // contains.
        options.signalWhen = [&rcFile] { return rcFile.LineRead(); };
        options.signalNumber = c.signalNumber;
        RunResult result = project.Run({"-rcfile", "wait.rc"}, options);
        // The program catches the signal and exits with its number as the status, so SIGTERM gives
        // 15. The signal's own message ends the output, without the closing text that failures in
        // the set-up print.
        EXPECT_EQ(result.status, c.signalNumber) << c.signalNumber;
        EXPECT_EQ(SetUpPart(result.err), banner + "Loading options from wait.rc\n" + c.err) << c.signalNumber;
    }
}
