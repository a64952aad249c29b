// The analysis of the bundled example (examples/dmel after corvane -nostrip)
// with damaged, cut or foreign input files, as a user meets them: an ACE file
// that is cut or lost a line (an AF, QA or blank line) is refused before
// anything is written; a read
// whose PHD or .poly file is cut, another read's, or no regular file takes no
// part, with one warning, and its files are left as they are; a read placed
// outside its contig takes no part; clearing twice changes nothing; and a
// foreign PHD tag that never closes survives every rewrite.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "../detect/pipeline/ProcessTesting.h"
#include "ExampleProject.h"
#include "TestSupport.h"

using TestSupport::ReadFile;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// A forward read over the example's site 101, and another read.
const std::string readA = "Dmel_BBDEE689-10_1_F.ab1";
const std::string readB = "Dmel_PHDIP946-11_1_F.ab1";

// The example converted once; each test works in a copy of its own.
class DamagedInputTest : public ExampleProject::ConvertedOnce {
protected:
    void SetUp() override
    {
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"})
            TestSupport::CopyFolder(*converted / folder, project / folder);
    }

    RunResult Run(const std::vector<std::string>& args, RunOptions options = RunOptions()) const
    {
        options.workDir = project.Path();
        return TestSupport::Run(TERVALION_PROGRAM, args, options);
    }

    // The report's contig blocks of an analysis that rewrites nothing.
    std::string Report(const std::string& pipeline = "on") const
    {
        const RunResult result = Run({"-source", "1", "16", "-update", "off", "-lomem", pipeline});
        EXPECT_EQ(result.status, 0) << result.err;
        lastErr = result.err;
        const std::size_t contigs = result.out.find("BEGIN_CONTIG");
        return contigs == std::string::npos ? result.out : result.out.substr(contigs);
    }

    std::string Path(const std::string& name) const { return project / name; }
    std::string Phd(const std::string& read) const { return Path("phd_dir/" + read + ".phd.1"); }
    std::string Poly(const std::string& read) const { return Path("poly_dir/" + read + ".poly"); }
    std::string Ace() const { return Path("edit_dir/dmel.ace"); }

    // Every file of the project's folders with its text.
    std::map<std::string, std::string> Files() const { return ProcessTesting::ProjectFiles(project.Path()); }

    // The ACE text with the first occurrence of part replaced.
    static std::string Replaced(std::string text, const std::string& part, const std::string& by)
    {
        const std::size_t at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part;
        if (at != std::string::npos)
            text.replace(at, part.size(), by);
        return text;
    }

    TempDir project;
    mutable std::string lastErr;
};

// The number of the line that starts at byte offset of text.
int LineOf(const std::string& text, std::size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

TEST_F(DamagedInputTest, ACutOrDamagedAceFileIsRefusedBeforeAnythingIsWritten)
{
    const std::string ace = ReadFile(Ace());
    // After its second of nine RD blocks, that block's QA and DS lines included.
    std::size_t third = ace.find("\nRD ");
    third = ace.find("\nRD ", third + 1);
    third = ace.find("\nRD ", third + 1);
    const std::size_t qa = ace.find("\nQA ");
    const std::string withoutAf = Replaced(ace, "AF " + readA + " U 34\n", "");
    std::string withoutBlankLines = ace;
    for (std::size_t at; (at = withoutBlankLines.find("\n\n")) != std::string::npos;)
        withoutBlankLines.erase(at, 1);
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"an AF line deleted", withoutAf,
         "line " + std::to_string(LineOf(withoutAf, withoutAf.find("\nRD " + readA) + 1)) + ": the RD block of `" +
             readA + "' has no AF line in contig `dmel_c1'"},
        // The consensus takes the words up to the first blank line.
        {"no blank line before BQ", Replaced(ace, "\n\nBQ\n", "\nBQ\n"),
         "line 3: the consensus of contig `dmel_c1' holds 2230 bases where its CO line declares 748"},
        {"no blank lines", withoutBlankLines,
         "line 2: the consensus of contig `dmel_c1' holds 11190 bases where its CO line declares 748"},
        {"cut after the second RD block", ace.substr(0, third + 1),
         "line " + std::to_string(LineOf(ace, third)) +
             ": contig `dmel_c1' ends after 2 of the 9 reads that its CO line (line 3) declares"},
        {"a QA line deleted", ace.substr(0, qa + 1) + ace.substr(ace.find('\n', qa + 1) + 1),
         "line " + std::to_string(LineOf(ace, qa) + 2) + ": read `Dmel_PHDIP946-11_2_R.ab1' (RD line 84) has no QA line"},
        {"a base deleted", Replaced(ace, "\nRD Dmel_BBDEE689-10_2_R.ab1 718 0 0\nN", "\nRD Dmel_BBDEE689-10_2_R.ab1 718 0 0\n"),
         "line 106: the RD block of `Dmel_BBDEE689-10_2_R.ab1' holds 717 bases where its RD line declares 718"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Ace(), c.text);
        const std::map<std::string, std::string> before = Files();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-source", "1", "16", "-output", "-nav"}, {"-clear"}}) {
            const RunResult result = Run(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("Error while reading the ace file:in " + Ace() + c.error), std::string::npos)
                << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(Files(), before);
        }
    }
}

// Each damaged file makes its read take no part, as a missing file does, with
// one warning that names the read, the file and why.
TEST_F(DamagedInputTest, DamagedOrForeignReadFilesMakeTheirReadUnusable)
{
    const std::string ace = ReadFile(Ace());
    const std::string phdA = ReadFile(Phd(readA));
    const std::string polyA = ReadFile(Poly(readA));
    // Where the read's .poly file is missing.
    unlink(Poly(readA).c_str());
    const std::string withoutA = Report();
    unlink(Poly(readB).c_str());
    const std::string withoutAB = Report();
    WriteFile(Poly(readA), polyA);
    WriteFile(Poly(readB), ReadFile(*converted / ("poly_dir/" + readB + ".poly")));
    const std::string full = Report();
    ASSERT_NE(full, withoutA);

    struct Case {
        const char* what;
        std::string file;           // the file written (or the ACE file)
        std::string text;
        std::string warning;        // what follows "Warning: read "
        const std::string* expected;
    };
    const std::string phdPath = Phd(readA);
    const std::string polyPath = Poly(readA);
    const Case cases[] = {
        {"an empty .poly file", polyPath, "", readA + ": .poly file " + polyPath + " holds no line for any base of the read",
         &withoutA},
        {"a .poly file of text", polyPath, "#!/bin/sh\necho hello\n",
         readA + ": .poly file " + polyPath + " holds no line for any base of the read", &withoutA},
        {"another read's .poly file", polyPath, ReadFile(Poly(readB)),
         readA + ": .poly file " + polyPath + " belongs to read " + readB + " of the assembly", &withoutA},
        {"another read's PHD file", phdPath, ReadFile(Phd(readB)),
         readA + ": PHD file " + phdPath + " belongs to read " + readB + " of the assembly", &withoutA},
        {"a PHD file cut in its DNA lines", phdPath, phdA.substr(0, phdA.find("END_DNA") - 100),
         readA + ": PHD file " + phdPath + " has no END_DNA line", &withoutA},
        {"two DS lines naming one PHD file", Ace(),
         Replaced(ace, "PHD_FILE: " + readA + ".phd.1", "PHD_FILE: " + readB + ".phd.1"),
         readB + ": PHD file " + Phd(readB) + " is named by read " + readA + " too", &withoutAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = ReadFile(c.file);
        WriteFile(c.file, c.text);
        for (const char* pipeline : {"on", "off"}) {
            EXPECT_EQ(Report(pipeline), *c.expected) << pipeline;
            EXPECT_NE(lastErr.find("    Warning: read " + c.warning + " - skipping.\n"), std::string::npos) << lastErr;
        }
        // With updating on, the refused files stay as they are.
        const std::map<std::string, std::string> before = Files();
        const RunResult result = Run({"-source", "1", "16"});
        EXPECT_EQ(result.status, 0) << result.err;
        const std::map<std::string, std::string> after = Files();
        EXPECT_EQ(after.at("phd_dir/" + readA + ".phd.1"), before.at("phd_dir/" + readA + ".phd.1"));
        EXPECT_EQ(after.at("phd_dir/" + readB + ".phd.1") == before.at("phd_dir/" + readB + ".phd.1"),
                  c.expected == &withoutAB);
        // Back to the converted files.
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"})
            TestSupport::CopyFolder(*converted / folder, project / folder);
        WriteFile(c.file, kept);
    }
}

TEST_F(DamagedInputTest, AFifoInThePlaceOfAReadFileDoesNotBlock)
{
    unlink(Poly(readA).c_str());
    const std::string withoutA = Report();
    ASSERT_EQ(mkfifo(Poly(readA).c_str(), 0600), 0);
    RunOptions options;
    options.signalAfterMs = 60000;     // a run that waits on the FIFO is ended
    options.signalNumber = SIGKILL;
    options.workDir = project.Path();
    const RunResult result = TestSupport::Run(TERVALION_PROGRAM, {"-source", "1", "16", "-update", "off"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(result.out.find("BEGIN_CONTIG")), withoutA);
    EXPECT_NE(result.err.find("    Warning: read " + readA + ": .poly file " + Poly(readA) +
                              " is not a regular file - skipping.\n"),
              std::string::npos)
        << result.err;
}

// A read at the end of the int range takes no part, as one just past the
// contig's end does, in both pipelines.
TEST_F(DamagedInputTest, AReadPlacedOutsideItsContigIsUnusable)
{
    const std::string ace = ReadFile(Ace());
    const std::string line = "AF " + readA + " U 34";
    for (const char* pipeline : {"on", "off"}) {
        WriteFile(Ace(), Replaced(ace, line, "AF " + readA + " U 5000"));
        const std::string pastTheEnd = Report(pipeline);
        EXPECT_NE(lastErr.find("Warning: read " + readA + " (AF start 5000) lies outside contig dmel_c1 - skipping.\n"),
                  std::string::npos)
            << lastErr;
        WriteFile(Ace(), Replaced(ace, line, "AF " + readA + " U 2147483647"));
        EXPECT_EQ(Report(pipeline), pastTheEnd) << pipeline;
        EXPECT_NE(lastErr.find("Warning: read " + readA + " (AF start 2147483647) lies outside contig dmel_c1"),
                  std::string::npos)
            << lastErr;
        WriteFile(Ace(), Replaced(ace, line, "AF " + readA + " U -2147483648"));
        EXPECT_EQ(Report(pipeline), pastTheEnd) << pipeline;
    }
}

TEST_F(DamagedInputTest, ClearingTwiceChangesNoByte)
{
    // A PHD file cut before END_DNA is left, with a warning, by clearing as by the analysis.
    const std::string phdA = ReadFile(Phd(readA));
    const std::string cut = phdA.substr(0, phdA.find("END_DNA"));
    WriteFile(Phd(readA), cut);

    ASSERT_EQ(Run({"-source", "1", "16"}).status, 0);
    RunResult cleared = Run({"-clear"});
    ASSERT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_NE(cleared.err.find("Warning: read " + readA + ": PHD file " + Phd(readA) +
                               " has no END_DNA line - not cleared.\n"),
              std::string::npos)
        << cleared.err;
    const std::map<std::string, std::string> once = Files();
    EXPECT_EQ(once.at("phd_dir/" + readA + ".phd.1"), cut);
    cleared = Run({"-clear"});
    ASSERT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_EQ(Files(), once);

    // Update, update and clear leave what update and clear leave.
    std::map<std::string, std::string> afterOneUpdate;
    for (int updates : {1, 2}) {
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"})
            TestSupport::CopyFolder(*converted / folder, project / folder);
        for (int i = 0; i < updates; ++i)
            ASSERT_EQ(Run({"-source", "1", "16"}).status, 0);
        ASSERT_EQ(Run({"-clear"}).status, 0);
        if (updates == 1)
            afterOneUpdate = Files();
        else
            EXPECT_EQ(Files(), afterOneUpdate);
    }
}

// A foreign tag without END_TAG stays, byte for byte, through two updates
// and clearing; the program's own tags after it are replaced, not added up.
TEST_F(DamagedInputTest, AForeignPhdTagThatNeverClosesSurvivesEveryRewrite)
{
    const std::string foreign = "\nBEGIN_TAG\nTYPE: comment\nSOURCE: editor\nUNPADDED_READ_POS: 5 9\n"
                                "DATE: 01/02/03 04:05:06\nBEGIN_COMMENT\nchecked by hand\nEND_COMMENT\n";
    const std::string phd = ReadFile(Phd(readA));
    WriteFile(Phd(readA), phd.substr(0, phd.find("END_SEQUENCE")) + foreign + "END_SEQUENCE\n");
    std::string first;
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(Run({"-source", "1", "16"}).status, 0);
        const std::string text = ReadFile(Phd(readA));
        EXPECT_NE(text.find(phd.substr(0, phd.find("END_DNA") + 8) + foreign), std::string::npos) << text;
        EXPECT_NE(text.find("SOURCE: terValion"), std::string::npos);
        // The second run's tags replace the first's: the same text but for their dates.
        std::string undated;
        for (const std::string& line : TestSupport::Lines(text)) {
            if (line.rfind("DATE: ", 0) != 0 || line == "DATE: 01/02/03 04:05:06")
                undated += line + "\n";
        }
        if (run == 1)
            first = undated;
        else
            EXPECT_EQ(undated, first);
    }
    ASSERT_EQ(Run({"-clear"}).status, 0);
    const std::string text = ReadFile(Phd(readA));
    EXPECT_EQ(text, phd.substr(0, phd.find("END_DNA") + 8) + foreign + "\nEND_SEQUENCE\n");
}

}  // namespace
