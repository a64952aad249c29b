// The command line of mimetrace, run as a user would: its texts and exit statuses.
#include "MimetraceApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildStamp.h"
#include "TestSupport.h"

using Mimetrace::MimetraceApp;
using Tervalion::String;
using TestSupport::FileExists;
using TestSupport::MakeDir;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Compared in full with the standard error of a run, so each blank line and space counts; a change
// to the program's help text must be made here too.
const std::string Usage =
    "\nUsage:\n"
    "mimetrace [filename] [arguments]\n"
    "\n"
    "  [filename]  is the file containing sequences in FASTA format.\n"
    "  [arguments] can be one or more of the following:\n"
    "     -q [number]  to set the quality value for the phd file\n"
    "     -r [string]  write a reference phd file; [string] is optional\n"
    "     -abi         write the chromat file in ABI format.\n"
    "\n"
    "mimetrace -h (or --help)     print this help message\n"
    "mimetrace -v (or --version)  print the version\n"
    "\n";

// The stamp comes from the build's own macro, so the expected text follows each build without an
// edit here.
const std::string Version = std::string("\nmimetrace Version 6.15 (") + TERVALION_BUILD_STAMP + ")\n\n";

// A project folder with the three output folders and a FASTA file in.fasta.
class MimetraceCommandLine : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own folder, empty
    // output folders and a single record named seq1, the name that WroteSomething looks for.
    void SetUp() override
    {
        for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir"})
            MakeDir(project / folder);
        WriteFile(project / "in.fasta", ">seq1\nACGT\n");
    }

    // Starts the built program as a separate process with the project as its working folder. That
    // is why the tests can pass relative names such as in.fasta and still find the outputs under
    // the project.
    RunResult Mimetrace(const std::vector<std::string>& args)
    {
        RunOptions options;
        options.workDir = project.Path();
        return TestSupport::Run(MIMETRACE_PROGRAM, args, options);
    }

    // Whether the run left any output file behind.
    bool WroteSomething()
    {
        // Only names derived from the record seq1 without a reference suffix are looked up, the
        // chromat file both with and without .scf. A test that uses another record name, or a new
        // kind of output, needs its path added here, or the check would pass unnoticed.
        return FileExists(project / "chromat_dir/seq1.scf") || FileExists(project / "chromat_dir/seq1")
               || FileExists(project / "phd_dir/seq1.phd.1") || FileExists(project / "poly_dir/seq1.poly");
    }

    TempDir project;
};

}  // namespace

// Both texts go to standard error, and standard output stays empty. A help or version word in
// first place settles the run, so the otherwise invalid -x after -v is ignored. A call without
// arguments prints the same usage text but ends with status 1 instead of 0.
TEST_F(MimetraceCommandLine, UsageAndVersion)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{}, 1, Usage},
        {{"-h"}, 0, Usage},
        {{"-help"}, 0, Usage},
        {{"--help"}, 0, Usage},
        {{"-h", "in.fasta"}, 0, Usage},
        {{"-v", "in.fasta", "-x"}, 0, Version},
        {{"-v"}, 0, Version},
        {{"-version"}, 0, Version},
        {{"--version"}, 0, Version},
    };
    for (const Case& c : cases) {
        const RunResult result = Mimetrace(c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.status, c.status) << args;
        EXPECT_EQ(result.err, c.err) << args;
        EXPECT_EQ(result.out, "") << args;
    }
    // One check after the loop is enough, because the runs share the project folder and a file
    // written by any of them would still be there.
    EXPECT_FALSE(WroteSomething());
}

// Each case pins the exact message, which also shows the order of the checks: with "-q 30" the
// word -q is taken as the file name, yet the complaint is about 30, not about a file that can't be
// opened. Words that aren't whole numbers are reported as invalid, whole numbers outside 0 to 59
// as out of range, even one too long for a 64-bit integer. The two messages about files end with
// one line end, the others with two.
TEST_F(MimetraceCommandLine, ErrorsEndWithStatusOneAndWriteNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        // Only the first argument is a help or version word.
        {{"in.fasta", "-h"}, "\nERROR: invalid command line argument -h\n\n"},
        {{"in.fasta", "-v"}, "\nERROR: invalid command line argument -v\n\n"},
        {{"in.fasta", "-abi", "--version"}, "\nERROR: invalid command line argument --version\n\n"},
        // The first argument is always the file name.
        {{"-q", "30"}, "\nERROR: invalid command line argument 30\n\n"},
        {{"in.fasta", "-x"}, "\nERROR: invalid command line argument -x\n\n"},
        {{"in.fasta", "-abi", "extra"}, "\nERROR: invalid command line argument extra\n\n"},
        // An argument with blanks is read as several words.
        {{"in.fasta", "-abi -z"}, "\nERROR: invalid command line argument -z\n\n"},
        // A reference suffix is part of every output path.
        {{"in.fasta", "-r", "a/b"}, "\nERROR: invalid command line argument a/b\n\n"},
        {{"in.fasta", "-r", "/x"}, "\nERROR: invalid command line argument /x\n\n"},
        {{"in.fasta", "-q", "abc"}, "\nERROR: invalid quality value abc\n\n"},
        {{"in.fasta", "-q"}, "\nERROR: invalid quality value \n\n"},
        {{"in.fasta", "-q", "-abi"}, "\nERROR: invalid quality value -abi\n\n"},
        // A word after "-r" that begins with '-' is the next option.
        {{"in.fasta", "-r", "-q"}, "\nERROR: invalid quality value \n\n"},
        {{"in.fasta", "-q", "59.5"}, "\nERROR: invalid quality value 59.5\n\n"},
        {{"in.fasta", "-q", ".5"}, "\nERROR: invalid quality value .5\n\n"},
        {{"in.fasta", "-q", "5e1"}, "\nERROR: invalid quality value 5e1\n\n"},
        {{"in.fasta", "-q", "+30"}, "\nERROR: invalid quality value +30\n\n"},
        {{"in.fasta", "-q", "60"}, "\nERROR: quality value must be from 0 to 59.\n\n"},
        {{"in.fasta", "-q", "-1"}, "\nERROR: quality value must be from 0 to 59.\n\n"},
        {{"in.fasta", "-q", "99999999999999999999"}, "\nERROR: quality value must be from 0 to 59.\n\n"},
        // The last "-q" is checked too.
        {{"in.fasta", "-q", "30", "-q", "60"}, "\nERROR: quality value must be from 0 to 59.\n\n"},
        {{"missing.fasta"}, "\nERROR: can not open file missing.fasta\n"},
        {{"chromat_dir"}, "\nERROR: can not open file chromat_dir\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = Mimetrace(c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.status, 1) << args;
        EXPECT_EQ(result.err, c.err) << args;
        EXPECT_EQ(result.out, "") << args;
        // Checked inside the loop so that the first failing case names the arguments that wrote a
        // file; later cases would then fail as well, since nothing is removed between runs.
        EXPECT_FALSE(WroteSomething()) << args;
    }
}

TEST_F(MimetraceCommandLine, NormalRunEndsWithStatusZero)
{
    const RunResult result = Mimetrace({"in.fasta"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The report gives full paths although the input name was relative, so the expected text is
    // built from the project folder.
    const std::string folder = project.Path() + "/";
    EXPECT_EQ(result.out, "\nWriting chromat file " + folder + "chromat_dir/seq1.scf\n"
                          "Writing " + folder + "phd_dir/seq1.phd.1\n"
                          "Writing " + folder + "poly_dir/seq1.poly\n"
                          "\n");
}

// Calls the check directly, without starting the program. The value counts, not the number of
// digits: "00059" is valid and "60" is not. A minus sign before a nonzero number gives OutOfRange,
// but "-0" and a lone "-" are Invalid, as is the empty word.
TEST(MimetraceAppTest, QualityWords)
{
    using Quality = MimetraceApp::Quality;
    struct Case {
        const char* word;
        Quality quality;
    };
    const Case cases[] = {
        {"0", Quality::Valid},       {"59", Quality::Valid},       {"07", Quality::Valid},
        {"00059", Quality::Valid},   {"60", Quality::OutOfRange},  {"100", Quality::OutOfRange},
        {"-1", Quality::OutOfRange}, {"-60", Quality::OutOfRange}, {"-0", Quality::Invalid},
        {"", Quality::Invalid},      {"+5", Quality::Invalid},     {"5.0", Quality::Invalid},
        {"1e1", Quality::Invalid},   {"3x", Quality::Invalid},     {"-", Quality::Invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MimetraceApp::CheckQuality(String(c.word)), c.quality) << c.word;
}

// Finding no record isn't an error: the run ends with status 0 and prints just a line end, with no
// "Writing" lines.
TEST_F(MimetraceCommandLine, FileWithoutHeaderWritesNothing)
{
    // Replaces the file made by SetUp, whose header would otherwise give the record seq1.
    WriteFile(project / "in.fasta", "ACGT\nAC\n");
    const RunResult result = Mimetrace({"in.fasta"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "\n");
    EXPECT_FALSE(WroteSomething());
}
