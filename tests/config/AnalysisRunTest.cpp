// The run context: its construction, the rc file loader, the path set-up and
// the score ranks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "AnalysisRun.h"
#include "Application.h"
#include "ParseError.h"
#include "ConfigTesting.h"
#include "TestSupport.h"

using Tervalion::AnalysisRun;
using Tervalion::Options;
using Tervalion::ParseError;
using TestSupport::MakeDir;
using TestSupport::TempDir;
using TestSupport::WriteFile;

using ConfigTesting::CaptureErr;
using ConfigTesting::StartUpOptions;

namespace {

// Whether text has the form of pattern, in which '9' stands for any digit.
bool HasForm(const std::string& text, const std::string& pattern)
{
    // Equal lengths are settled first because the loop indexes pattern by positions of text.
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        // The conditional binds more loosely than the comparisons: at a '9' the test is whether
        // text has no digit there, elsewhere whether the two characters differ. So "07/" fits
        // "99/", while "7//" fails at its second character.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

// A project folder with the three default subfolders and one ACE file.
void MakeProject(const std::string& root)
{
    MakeDir(root + "/edit_dir");
    MakeDir(root + "/phd_dir");
    MakeDir(root + "/poly_dir");
    WriteFile(root + "/edit_dir/proj.ace.1", "AS 0 0\n");
}

// Runs SetUpPaths with currentDir as the working folder; the integer thrown,
// or -1 when none.
int SetUpPathsOf(AnalysisRun& run, Options& options, const std::string& currentDir, std::string& err)
{
    // The run holds a pointer to the caller's options, so SetUpPaths changes them in place and the
    // tests can read back values such as the chosen ACE file name.
    run.options = &options;
    run.currentDir = Tervalion::String(currentDir);
    // Declared outside the try block so that the captured text is still there after a throw. Its
    // destructor gives standard error back on return.
    CaptureErr capture;
    int thrown = -1;
    try {
        run.SetUpPaths();
    } catch (int code) {
        // Just integers are turned into a result. An exception of another type leaves this helper
        // and fails the test that called it.
        thrown = code;
    }
    err = capture.Text();
    return thrown;
}

}  // namespace

// A new run must be usable before any rc file is loaded: the default ranks, the tag name and the
// date text are there, while options and report are null until they are set.
TEST(AnalysisRunTest, Construction)
{
    AnalysisRun run;
    EXPECT_EQ(run.options, nullptr);
    EXPECT_EQ(run.report, nullptr);
    const int expected[5] = {99, 95, 90, 70, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.ranks[i], expected[i]);
    EXPECT_EQ(run.indelHetTag, "heterozygoteIndel");
    EXPECT_TRUE(run.columnTags.empty() && run.verifiedTags.empty() && run.manualTags.empty()
                && run.columnIndelTags.empty());
    EXPECT_EQ(run.rcPath.length, 0);
    EXPECT_EQ(run.rankIndex, 0);
    EXPECT_TRUE(HasForm(run.dateText, "99/99/99 99:99:99"))
        << run.dateText;
    // The text is compared with the run's own stored start time, not with a second reading of the
    // clock, so the check cannot fail when a second passes in between.
    EXPECT_EQ(std::string(run.startTime.Format("%D/%M/%y %h:%m:%s").data), run.dateText);
    EXPECT_EQ(run.line.capacity, 1024);
    EXPECT_EQ(run.token.capacity, 1024);
    // The working folder ends in a slash, as do the folders that the path tests pass in its place.
    EXPECT_EQ(run.currentDir.data[run.currentDir.length - 1], '/');
}

TEST(AnalysisRunTest, RankOfScore)
{
    AnalysisRun run;
    // With rankIndex at 0 and the second argument false, ranks are off and the score itself comes
    // back.
    EXPECT_EQ(run.GetRankOfScore(87, false), 87);
    struct Case {
        int score;
        int rank;
    };
    // Each threshold belongs to its own rank: 95 gives 2, while 94 misses 95 but reaches 90 and
    // gives 3. A score below the last threshold, 50, gives 6, negative scores included.
    const Case cases[] = {{99, 1}, {100, 1}, {95, 2}, {94, 3}, {90, 3}, {89, 4}, {70, 4},
                          {69, 5}, {50, 5}, {49, 6}, {0, 6}, {-3, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(run.GetRankOfScore(c.score, true), c.rank) << c.score;
    // A rankIndex other than 0 turns ranks on even when the argument is false. Its value does not
    // shift the result: 94 still gives 3.
    run.rankIndex = 3;
    EXPECT_EQ(run.GetRankOfScore(94, false), 3);

    // Thresholds out of order are taken as they stand.
    const int shuffled[5] = {50, 95, 90, 70, 60};
    for (int i = 0; i < 5; ++i)
        run.ranks[i] = shuffled[i];
    // The first threshold reached in array order wins: 60 already reaches the leading 50 and gives
    // rank 1, though a later entry is 60 too. The score 49 reaches none and gives 6.
    EXPECT_EQ(run.GetRankOfScore(60, false), 1);
    EXPECT_EQ(run.GetRankOfScore(49, false), 6);
}

// Starting in the project folder or inside its ACE folder must lead to the same paths. In the
// second case the trailing "edit_dir/" is cut from the working folder to get the base folder.
TEST(AnalysisRunTest, FoldersFromTheWorkFolderAndInsideTheAceFolder)
{
    TempDir dir;
    MakeProject(dir.Path());
    std::string root = dir.Path() + "/";
    for (const std::string& current : {root, root + "edit_dir/"}) {
        AnalysisRun run;
        Options options = StartUpOptions();
        std::string err;
        ASSERT_EQ(SetUpPathsOf(run, options, current, err), -1) << err;
        EXPECT_EQ(std::string(run.baseDir.data), root);
        EXPECT_EQ(run.aceDir, root + "edit_dir/");
        EXPECT_EQ(std::string(run.phdDir.data), root + "phd_dir/");
        EXPECT_EQ(std::string(run.polyDir.data), root + "poly_dir/");
        EXPECT_EQ(run.aceFile, root + "edit_dir/proj.ace.1");
        // The option receives the bare name of the file found, while run.aceFile holds the full
        // path.
        EXPECT_EQ(options.aceFile, "proj.ace.1");
        EXPECT_EQ(std::string(run.outputPath.data), root + "edit_dir/tervalion.out");
        EXPECT_EQ(std::string(run.navPath.data), root + "edit_dir/tervalion.nav");
        EXPECT_EQ(std::string(run.indelNavPath.data), root + "edit_dir/indel.nav");
        std::string temp = run.tempPath.data;
        // The offset 13 is the length of "edit_dir/temp", nine characters and four. The rest of
        // the name must be exactly twelve digits.
        EXPECT_EQ(temp.substr(0, root.size() + 13), root + "edit_dir/temp");
        EXPECT_TRUE(HasForm(temp.substr(root.size() + 13), "999999999999"))
            << temp;
        EXPECT_EQ(run.report, &std::cout);
        EXPECT_EQ(err, "Writing output to standard output.\n\n");
        EXPECT_EQ(std::string(run.tagStyle.data), "genotype");
        EXPECT_TRUE(run.updateFiles);
    }
}

TEST(AnalysisRunTest, AceFolderIsCutOnlyAsAWholeFolderName)
{
    TempDir dir;
    std::string root = dir.Path() + "/";
    // As plain text "myedit_dir/" ends in "edit_dir/", so a cut by characters alone would leave a
    // base folder ending in "my". The project is placed inside this folder so that the right base
    // folder has an ACE folder of its own.
    MakeDir(root + "myedit_dir");
    MakeProject(root + "myedit_dir");
    AnalysisRun run;
    Options options = StartUpOptions();
    std::string err;
    ASSERT_EQ(SetUpPathsOf(run, options, root + "myedit_dir/", err), -1) << err;
    EXPECT_EQ(std::string(run.baseDir.data), root + "myedit_dir/");
    EXPECT_EQ(run.aceDir, root + "myedit_dir/edit_dir/");
}

// An absolute ACE folder replaces the one under the work folder without moving the others: the PHD
// folder still comes from workDir.
TEST(AnalysisRunTest, AbsoluteAceFolderAndNamedAceFile)
{
    TempDir dir;
    std::string root = dir.Path() + "/";
    MakeDir(root + "proj");
    MakeProject(root + "proj");
    MakeDir(root + "other");
    MakeDir(root + "other/edit_dir");
    // This name exists just in the other project, so finding it proves that the absolute ACE
    // folder was searched.
    WriteFile(root + "other/edit_dir/proj.ace.3", "");

    Options options = StartUpOptions();
    options.workDir = root + "proj/";
    options.aceDir = root + "other/edit_dir/";
    options.aceFile = "proj.ace.3";
    std::string err;
    {
        // The inner block ends the first run before the second is set up on the same folders and
        // the same options object.
        AnalysisRun run;
        // The working folder does not exist. The set-up still succeeds because workDir and aceDir
        // are both absolute.
        ASSERT_EQ(SetUpPathsOf(run, options, "/nonexistent/", err), -1) << err;
        EXPECT_EQ(std::string(run.baseDir.data), root + "proj/");
        EXPECT_EQ(run.aceDir, root + "other/edit_dir/");
        EXPECT_EQ(std::string(run.phdDir.data), root + "proj/phd_dir/");
        EXPECT_EQ(run.aceFile, root + "other/edit_dir/proj.ace.3");
        EXPECT_EQ(options.aceFile, "proj.ace.3");
    }

    // A name found nowhere stays as it is.
    AnalysisRun second;
    options.aceFile = "missing.ace";
    // Setting up the paths does not fail for a missing ACE file, so the -1 here means that nothing
    // was thrown.
    ASSERT_EQ(SetUpPathsOf(second, options, "/nonexistent/", err), -1) << err;
    EXPECT_EQ(second.aceFile, "missing.ace");
}

TEST(AnalysisRunTest, AceFileChoiceInTheFolder)
{
    TempDir dir;
    std::string root = dir.Path() + "/";
    MakeProject(root);
    // Together with proj.ace.1 from MakeProject these test the choice: 10 beats 2 as a number, the
    // upper-case name does not match, and the name with a leading dot is passed over in spite of
    // its 60.
    for (const char* name : {"proj.ace.2", "proj.ace.10", "PROJ.ACE.50", ".proj.ace.60"})
        WriteFile(root + "edit_dir/" + name, "");
    // A folder is not a candidate, although its name carries the greatest number of all.
    MakeDir(root + "edit_dir/old.ace.90");
    AnalysisRun run;
    Options options = StartUpOptions();
    std::string err;
    ASSERT_EQ(SetUpPathsOf(run, options, root, err), -1) << err;
    EXPECT_EQ(options.aceFile, "proj.ace.10");
}

// A rank limit is turned into the score threshold of that rank, so a score limit given beside it
// is lost.
TEST(AnalysisRunTest, RankReplacesTheScoreLimit)
{
    TempDir dir;
    MakeProject(dir.Path());
    struct Case {
        int rank;
        float score;
        float limit;
    };
    // Rank 2 takes the second default threshold, 95, and rank 5 the last, 50. Rank 6 lies below
    // them all and gives 0. Rank 0 means no rank limit, so the score of 80 stays.
    for (const Case& c : {Case{2, 70.0f, 95.0f}, Case{5, 70.0f, 50.0f}, Case{6, 70.0f, 0.0f},
                          Case{0, 80.0f, 80.0f}}) {
        AnalysisRun run;
        Options options = StartUpOptions();
        options.rankLimit = c.rank;
        options.scoreLimit = c.score;
        std::string err;
        ASSERT_EQ(SetUpPathsOf(run, options, dir.Path() + "/", err), -1) << err;
        EXPECT_FLOAT_EQ(options.scoreLimit, c.limit) << c.rank;
        EXPECT_EQ(run.rankIndex, c.rank);
    }
}

// A name with a folder part is taken from the project folder, while a bare name goes into the ACE
// folder. The ending ".nav" is added to "sites" but not doubled on "indels.nav".
TEST(AnalysisRunTest, ReportAndNavigationPaths)
{
    TempDir dir;
    std::string root = dir.Path() + "/";
    MakeProject(root);
    // The folder has to exist beforehand, since a missing one makes SetUpPaths throw 1.
    MakeDir(root + "results");

    AnalysisRun run;
    Options options = StartUpOptions();
    options.outputFile = "results/run1.out";
    options.outputToFile = true;
    options.navFile = "sites";
    options.indelNavFile = "results/indels.nav";
    std::string err;
    ASSERT_EQ(SetUpPathsOf(run, options, root, err), -1) << err;
    EXPECT_EQ(std::string(run.outputPath.data), root + "results/run1.out");
    EXPECT_EQ(std::string(run.navPath.data), root + "edit_dir/sites.nav");
    EXPECT_EQ(std::string(run.indelNavPath.data), root + "results/indels.nav");
    EXPECT_EQ(run.report, &run.reportFile);
    EXPECT_TRUE(run.reportFile.IsOpen());
    EXPECT_EQ(err, "Writing output to file " + root + "results/run1.out\n\n");
    *run.report << std::setw(4) << "a" << "|";
    // The text appears under the final name once Commit has succeeded, so the file is read after
    // it.
    ASSERT_TRUE(run.reportFile.Commit());
    EXPECT_EQ(TestSupport::ReadFile(root + "results/run1.out"), "a   |");
}

// The report on standard output is left-aligned while the run lives; the
// run then gives standard output its own alignment back, so that whatever
// writes there after it (the next test of the same program) is not changed.
TEST(AnalysisRunTest, StandardOutputIsTheLeftAlignedReportWhileTheRunLives)
{
    TempDir dir;
    std::string root = dir.Path() + "/";
    MakeProject(root);
    const std::ios::fmtflags before = std::cout.flags();
    // Internal alignment differs from both the report's left alignment and the stream's initial
    // state, so finding it again later proves a real restore and not a reset to the default.
    std::cout.setf(std::ios::internal, std::ios::adjustfield);
    {
        // The inner block sets the moment of the restore: the flags are checked once while the run
        // lives and once after its destructor.
        AnalysisRun run;
        Options options = StartUpOptions();
        options.outputToFile = false;
        std::string err;
        ASSERT_EQ(SetUpPathsOf(run, options, root, err), -1) << err;
        EXPECT_EQ(run.report, &std::cout);
        EXPECT_EQ(std::cout.flags() & std::ios::adjustfield, std::ios::left);
    }
    EXPECT_EQ(std::cout.flags() & std::ios::adjustfield, std::ios::internal);
    // Puts back the flags that standard output had before this test changed them itself.
    std::cout.flags(before);
}

// An earlier report stays as it was until a new one is committed: tag
// clearing never opens the report; otherwise the report goes to a temporary
// file beside its path, and a run that ends without committing it (an
// exception, a signal) leaves no temporary file.
TEST(AnalysisRunTest, EarlierReportStaysUntilAReportIsCommitted)
{
    for (bool clearing : {true, false}) {
        SCOPED_TRACE(clearing);
        TempDir dir;
        std::string root = dir.Path() + "/";
        MakeProject(root);
        const std::string path = root + "edit_dir/tervalion.out";
        // Old contents under the very path of the new report show whether it is touched too early.
        WriteFile(path, "earlier report");
        {
            AnalysisRun run;
            Options options = StartUpOptions();
            options.outputToFile = true;
            options.clearTags = clearing;
            std::string err;
            ASSERT_EQ(SetUpPathsOf(run, options, root, err), -1) << err;
            EXPECT_EQ(err, clearing ? "" : "Writing output to file " + path + "\n\n");
            EXPECT_EQ(run.reportFile.IsOpen(), !clearing);
            if (!clearing) {
                *run.report << "new report\n";
                // Without the flush the new text could still sit in the stream's buffer, and the
                // check that the old report is unchanged would prove little.
                run.report->flush();
                // The report's temporary file, and the lock of the run.
                EXPECT_EQ(TestSupport::Entries(root + "edit_dir").size(), 4u);
            }
            EXPECT_EQ(TestSupport::ReadFile(path), "earlier report");
        }
        EXPECT_EQ(TestSupport::ReadFile(path), "earlier report");
        // The whole listing is compared, so a temporary file or lock left by the ended run fails
        // the test whatever its name is.
        EXPECT_EQ(TestSupport::Entries(root + "edit_dir"), (std::vector<std::string>{"proj.ace.1", "tervalion.out"}));
    }
}

// The integer tells the kind of failure: 2 when a path ends in a folder and names no file, 1 when
// the folder is missing or cannot be written.
TEST(AnalysisRunTest, PathFailures)
{
    TempDir dir;
    std::string root = dir.Path() + "/";
    MakeProject(root);
    WriteFile(root + "edit_dir/tervalion.out", "earlier report");
    MakeDir(root + "locked");
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    chmod((root + "locked").c_str(), 0500);
    struct Case {
        const char* output;
        const char* nav;
        const char* indelNav;
        int thrown;
        std::string err;
    };
    // The folders "results/", "sites/" and "i/" do not exist either, yet the error is about the
    // missing file name, so that check comes first.
    const Case cases[] = {
        {"results/", "x", "y", 2, "ERROR: no output file specified in " + root + "results/"},
        {"a.out", "sites/", "y", 2, "ERROR: no nav file specified in " + root + "sites/"},
        {"a.out", "x", "i/", 2, "ERROR: no indel nav file specified in " + root + "i/"},
        {"nowhere/a.out", "x", "y", 1,
         "ERROR: no such file or directory: " + root + "nowhere/\n"},
        {"locked/a.out", "x", "y", 1, "ERROR: could not write to directory: " + root + "locked/\n"},
        // The report of an earlier run survives a later failure.
        {"tervalion.out", "x", "nowhere/i", 1,
         "ERROR: no such file or directory: " + root + "nowhere/\n"},
    };
    for (const Case& c : cases) {
        AnalysisRun run;
        Options options = StartUpOptions();
        options.outputToFile = true;
        options.outputFile = c.output;
        options.navFile = c.nav;
        options.indelNavFile = c.indelNav;
        std::string err;
        EXPECT_EQ(SetUpPathsOf(run, options, root, err), c.thrown) << c.output;
        // The whole text is compared. No "Writing output to file" line may come before the error,
        // not even when the fault lies in a navigation path and the output path is good.
        EXPECT_EQ(err, c.err);
    }
    EXPECT_EQ(TestSupport::ReadFile(root + "edit_dir/tervalion.out"), "earlier report");
}

// Covers the keys in one file, with comments, a blank line and a last line that has no newline,
// which must still be read.
TEST(AnalysisRunTest, RcFileKeys)
{
    TempDir dir;
    std::string path = dir / "rc";
    WriteFile(path,
              "# settings\n"
              "\n"
              "  #acedir ignored\n"
              "acedir edit #note\n"
              "phddir seqs\n"
              "polydir .\n"
              "outputfile report.txt\n"
              "navfile out\n"
              "refID REFSEQ\n"
              "columntag colA\n"
              "columntag colB\n"
              "columntag colA\n"
              "columnindeltag ci\n"
              "verifiedtag ver\n"
              "manualtag man\n"
              "indelhettag first\n"
              "indelhettag second\n"
              "flag -xml -q 30\n"
              "ranks 10 20 30 40 50\n"
              "date ymd\n"
              "flag -output\tmy-file.out");
    AnalysisRun run;
    Options options = StartUpOptions();
    run.options = &options;
    CaptureErr capture;
    run.LoadRcFile(path);
    EXPECT_EQ(capture.Text(), "Loading options from " + path + "\n");
    // A missing slash is added to folder names, so "edit" becomes "edit/" and "." becomes "./".
    EXPECT_EQ(options.aceDir, "edit/");
    EXPECT_EQ(options.phdDir, "seqs/");
    EXPECT_EQ(options.polyDir, "./");
    // The name from the flag line replaces "report.txt" from the outputfile key. The tab separates
    // flag and name just as a blank does, and the hyphen inside the name does not start a new
    // flag.
    EXPECT_EQ(options.outputFile, "my-file.out");
    EXPECT_TRUE(options.outputToFile);
    // The navfile key adds the ending at once, whereas the -nav flag stores its name as given.
    EXPECT_EQ(options.navFile, "out.nav");
    EXPECT_EQ(options.refId, "REFSEQ");
    // Repeated columntag lines add up, and the second "colA" vanishes in the set. The indelhettag
    // key holds a single value, so there the last line wins.
    EXPECT_EQ(run.columnTags, (std::set<std::string>{"colA", "colB"}));
    EXPECT_EQ(run.columnIndelTags, (std::set<std::string>{"ci"}));
    EXPECT_EQ(run.verifiedTags, (std::set<std::string>{"ver"}));
    EXPECT_EQ(run.manualTags, (std::set<std::string>{"man"}));
    EXPECT_EQ(run.indelHetTag, "second");
    EXPECT_TRUE(options.xmlOutput);
    EXPECT_EQ(options.qualityLimit, 30);
    const int expected[5] = {10, 20, 30, 40, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.ranks[i], expected[i]);
    // The date key formats the stored start time again, so the moment stays the same and just its
    // form changes.
    EXPECT_EQ(run.dateText, std::string(run.startTime.Format("%y/%M/%D %h:%m:%s").data));
}

TEST(AnalysisRunTest, RcFileDateStyles)
{
    TempDir dir;
    struct Case {
        const char* word;
        const char* pattern;
    };
    // Case does not matter in these words, and the doubled Y selects %Y in place of %y. The time
    // of day keeps one form throughout.
    for (const Case& c : {Case{"YYMD", "%Y/%M/%D %h:%m:%s"}, Case{"Ymd", "%y/%M/%D %h:%m:%s"},
                          Case{"mdyy", "%M/%D/%Y %h:%m:%s"}, Case{"MDY", "%M/%D/%y %h:%m:%s"},
                          Case{"DMYY", "%D/%M/%Y %h:%m:%s"}, Case{"dmy", "%D/%M/%y %h:%m:%s"}}) {
        WriteFile(dir / "rc", std::string("date ") + c.word + "\n");
        AnalysisRun run;
        Options options;
        run.options = &options;
        CaptureErr capture;
        run.LoadRcFile(dir / "rc");
        EXPECT_EQ(run.dateText, std::string(run.startTime.Format(c.pattern).data)) << c.word;
    }
}

TEST(AnalysisRunTest, RcFileErrors)
{
    TempDir dir;
    std::string path = dir / "rc";
    struct Case {
        std::string contents;
        std::string message;
    };
    const std::string at = "in " + path + "line ";
    // Comment and blank lines count towards the line number, hence 3 for the first case, which
    // also shows that keys are case-sensitive. Among the ranks, 3.0 is no integer, and 4294967299
    // is 2^32 + 3, which would pass as 3 if it wrapped to 32 bits.
    const Case cases[] = {
        {"# one\n\nACEDIR x\n", at + "3: unknown option `ACEDIR'"},
        {"flag\n", at + "1: `flag' requires one or more arguments"},
        {"flag   \t \n", at + "1: `flag' requires one or more arguments"},
        {"phddir\n", at + "1: `phddir' requires a single argument"},
        {"phddir a #note\n", at + "1: `phddir' requires a single argument"},
        {"navfile a b\n", at + "1: `navfile' requires a single argument"},
        {"acedir a # note\n", "too many arguments to `note'"},
        {"ranks 1 2 3 4\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 1 2 3 4 5 6\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 1 2 3 4 5 #c\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 1 2 100 4 5\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 1 2 3.0 4 5\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 1 2 -3 4 5\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 1 2 4294967299 4 5\n", at + "1: `ranks' requires exactly 5 values between 0 and 99"},
        {"date\n", at + "1: `date' requires a single argument"},
        {"date ymd x\n", at + "1: `date' requires a single argument"},
        {"date today\n", at + "1: invalid argument to `date' flag"},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.contents);
        // A fresh run and fresh options for each case keep the effects of one bad file out of the
        // next.
        AnalysisRun run;
        Options options;
        run.options = &options;
        CaptureErr capture;
        try {
            run.LoadRcFile(path);
            // Reports the missing exception without leaving the loop, so the remaining cases are
            // still tried.
            ADD_FAILURE() << "no error for " << c.contents;
        } catch (const ParseError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.contents;
        }
    }

    AnalysisRun run;
    Options options;
    run.options = &options;
    try {
        run.LoadRcFile(dir / "missing");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "unable to open " + (dir / "missing") + " for reading");
    }
}

TEST(AnalysisRunTest, RcFileFlagLinesAreParsedTogetherAtTheEnd)
{
    TempDir dir;
    std::string path = dir / "rc";
    // The flag parser sees " -q 30 -x \n" only after the other keys: its
    // error names the rc file, and the key after the bad flag has applied.
    WriteFile(path, "flag -q 30 -x\nrefID AFTER\n");
    AnalysisRun run;
    Options options;
    run.options = &options;
    CaptureErr capture;
    // A bad flag throws an integer, as on the command line, unlike a bad key, which throws
    // ParseError.
    EXPECT_THROW(run.LoadRcFile(path), int);
    EXPECT_EQ(capture.Text(), "Loading options from " + path + "\nERROR in " + path + ": invalid flag -x\n");
    EXPECT_EQ(options.refId, "AFTER");
    // The flag before the bad one has taken effect and stays.
    EXPECT_EQ(options.qualityLimit, 30);
}

TEST(AnalysisRunTest, RcFileInTheWorkingFolderIsReadWhereItWasFound)
{
    // The working-folder text only names the file in the message; it is read
    // from where the probe found it, even when that text names no folder.
    TempDir dir;
    WriteFile(dir / ".tervalionrc", "refID FOUND\n");
    struct InFolder {
        // With a null buffer getcwd allocates the string itself, so this object owns it and must
        // free it.
        explicit InFolder(const std::string& path) : old(getcwd(nullptr, 0))
        {
            EXPECT_EQ(chdir(path.c_str()), 0);
        }
        ~InFolder()
        {
            // The folder is restored before the string that names it is freed.
            EXPECT_EQ(chdir(old), 0);
            std::free(old);
        }
        char* old;
    };
    AnalysisRun run;
    // This folder does not exist, so a reader that opened the file through this text would fail
    // and refId would stay unset.
    run.currentDir = Tervalion::String("/nonexistent/");
    Options options;
    CaptureErr capture;
    {
        // The working folder belongs to the whole process. The inner block restores it before the
        // checks and before dir is destroyed.
        InFolder inFolder(dir.Path());
        run.ApplyRcFile(&options);
    }
    // ApplyRcFile stores the options pointer itself; the tests that call LoadRcFile directly have
    // to set it first.
    EXPECT_EQ(run.options, &options);
    EXPECT_EQ(capture.Text(), "Loading options from /nonexistent/.tervalionrc\n");
    EXPECT_EQ(std::string(run.rcPath.data), "/nonexistent/.tervalionrc");
    EXPECT_EQ(options.refId, "FOUND");
}
