// The read loader's error rows, warnings and edge cases on one read "r" of
// four bases, its files written as texts: each message exactly as the user
// sees it, and how the load ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AceTesting.h"

namespace {

using AceTesting::ProjectRun;
using Tervalion::Contig;
using Tervalion::Sequence;

const std::string aceHead = "AS 1 1\n\nCO c 4 1 0 U\nACGT\n\nAF r U 1\n\nRD r 4 0 0\n";
const std::string readBlock = "ACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1 TIME: x\n";
const std::string phdHead = "BEGIN_SEQUENCE r\n\nBEGIN_COMMENT\n\nCHROMAT_FILE: r\nEND_COMMENT\n\nBEGIN_DNA\n";
const std::string dnaLines = "A 30 10\nC 30 20\nG 30 30\nT 30 40\n";
const std::string phdText = phdHead + dnaLines + "END_DNA\n\nEND_SEQUENCE\n";
const std::string polyText =
    "r 1 1 1 1 1\n"
    "A 10 100 0 N 0 0 0 101 1 2 3\n"
    "C 20 100 0 G 21 50 0 4 102 60 5\n"
    "G 30 100 0 N 0 0 0 6 7 103 8\n"
    "T 40 100 0 N 0 0 0 9 10 11 104\n";

// How a load ended.
struct Outcome {
    std::string err;        // standard error
    std::string thrown;     // "" for a normal return, "int 1", or "runtime_error: " and its text
};

class ReadLoaderErrorTest : public ::testing::Test {
protected:
    // Writes the project: the ACE file from the read's block on, and the PHD
    // and .poly files unless they are null; then reads the contig.
    void Write(const std::string& block, const std::string* phd, const std::string* poly,
               const std::string& orientation = "U")
    {
        TestSupport::MakeDir(dir / "edit_dir");
        TestSupport::MakeDir(dir / "phd_dir");
        TestSupport::MakeDir(dir / "poly_dir");
        std::string head = aceHead;
        head.replace(head.find("AF r U"), 6, "AF r " + orientation);
        // The RD line declares the padded bases of the block, which end at its QA line.
        const std::size_t qa = block.find("QA");
        const std::string bases = block.substr(0, qa);
        const long count = static_cast<long>(bases.size()) - std::count(bases.begin(), bases.end(), '\n');
        head.replace(head.find("RD r 4"), 6, "RD r " + std::to_string(count));
        TestSupport::WriteFile(AcePath(), head + block);
        unlink((dir / "phd_dir/r.phd.1").c_str());
        unlink((dir / "poly_dir/r.poly").c_str());
        if (phd)
            TestSupport::WriteFile(dir / "phd_dir/r.phd.1", *phd);
        if (poly)
            TestSupport::WriteFile(dir / "poly_dir/r.poly", *poly);
        contig = project.Contig("c");
        ASSERT_TRUE(contig);
        ASSERT_EQ(contig->size(), 1u);
    }

    Sequence& Read() { return *contig->front(); }

    Outcome Load()
    {
        Outcome outcome;
        ConfigTesting::CaptureErr err;
        try {
            project.run.LoadReadData(contig.get(), &Read());
        } catch (int code) {
            outcome.thrown = "int " + std::to_string(code);
        } catch (const std::runtime_error& error) {
            outcome.thrown = std::string("runtime_error: ") + error.what();
        }
        outcome.err = err.Text();
        return outcome;
    }

    Outcome LoadWith(const std::string& block, const std::string* phd, const std::string* poly,
                     const std::string& orientation = "U")
    {
        Write(block, phd, poly, orientation);
        return Load();
    }

    std::string AcePath() const { return dir / "edit_dir/project.ace"; }
    std::string PhdPath() const { return dir / "phd_dir/r.phd.1"; }
    std::string PolyPath() const { return dir / "poly_dir/r.poly"; }

    TestSupport::TempDir dir;
    ProjectRun project{dir.Path()};
    std::unique_ptr<Contig> contig;
};

TEST_F(ReadLoaderErrorTest, MalformedAceData)
{
    struct Case {
        std::string block;
        std::string err;
    };
    const std::string limits = "Error reading quality limits\n";
    // A read without a QA line is refused by the ACE file's index pass.
    const Case cases[] = {
        {"ACGT\nQA", "Error reading QA line\n"},             // nothing after it
        {"ACGT\nQA\n1 4 1 4\n", limits},                    // the limits belong on the QA line
        {"ACGT\nQA 1 4 1\nDS\n", limits},
        {"ACGT\nQA 1 4 x 4\nDS\n", limits},
        // Nothing but blank lines after the QA line (line 10 of the file).
        {"ACGT\nQA 1 4 1 4\n\n  \n", "ERROR: invalid ACE file " + AcePath() + ", line 10: nothing follows the QA line\n"},
        {"ACGT\nQA 1 4 1 4", "ERROR: invalid ACE file " + AcePath() + ", line 10: nothing follows the QA line\n"},
    };
    for (const Case& c : cases) {
        Outcome outcome = LoadWith(c.block, &phdText, &polyText);
        EXPECT_EQ(outcome.err, c.err) << c.block;
        EXPECT_EQ(outcome.thrown, "int 1") << c.block;
    }
}

// The bases come from the ACE file that the index pass opened, also when
// the file is gone or another one stands under its name at load time.
TEST_F(ReadLoaderErrorTest, TheLoadReadsTheAceFileThatTheRunIndexed)
{
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "gone");
        Write(readBlock, &phdText, &polyText);
        if (replaced) {
            const std::string other = dir / "edit_dir/other.ace";
            TestSupport::WriteFile(other, "AS 1 1\n\nCO c 2 1 0 U\nTT\n\nAF r U 1\n\nRD r 2 0 0\nTT\n\nQA 1 2 1 2\n");
            ASSERT_EQ(rename(other.c_str(), AcePath().c_str()), 0);
        } else {
            ASSERT_EQ(unlink(AcePath().c_str()), 0);
        }
        Outcome outcome = Load();
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.thrown, "");
        EXPECT_EQ(AceTesting::Bases(Read()), "ACGT");
        EXPECT_TRUE(Read().usable);
    }

    // Without the file that an index pass opens there is nothing to read.
    project.run.aceInput.Close();
    Outcome outcome = Load();
    EXPECT_EQ(outcome.err, "While loading sequence r:\n");
    EXPECT_EQ(outcome.thrown, "runtime_error: unable to seek in ACE file " + AcePath());
}

TEST_F(ReadLoaderErrorTest, MalformedPhdData)
{
    // Each message ends its line.
    const std::string invalid = "ERROR: invalid PHD file " + PhdPath();
    struct Case {
        std::string phd;
        std::string err;
    };
    // A file cut before its END_DNA line is refused instead (TruncatedAndForeignFiles).
    const Case cases[] = {
        {"BEGIN_SEQUENCE r\n\nEND_DNA\nEND_SEQUENCE\n", invalid + "\n" + invalid + ", line 4\n"},
        {" BEGIN_DNA\n" + dnaLines + "END_DNA\n", invalid + "\n" + invalid + ", line 6\n"},    // keywords begin their lines
        {phdHead + dnaLines + "A 30 50\nEND_DNA\n",
         "ERROR: sequence in PHD file " + PhdPath() + " is longer than in ACE file.\n" + invalid + ", line 13\n"},
        {phdHead + "A 30 10\n\nC 30\nEND_DNA\n",
         "ERROR: Missing data in PHD file " + PhdPath() + "\n" + invalid + ", line 11\n"},
    };
    for (const Case& c : cases) {
        Outcome outcome = LoadWith(readBlock, &c.phd, &polyText);
        EXPECT_EQ(outcome.err, c.err) << c.phd;
        EXPECT_EQ(outcome.thrown, "int 1") << c.phd;
        EXPECT_FALSE(Read().phdLoaded);
    }
}

TEST_F(ReadLoaderErrorTest, MalformedPolyData)
{
    // Line 3 matches base 2 and lacks its last word.
    const std::string poly = "r 1 1 1 1 1\nA 10 100 0 N 0 0 0 1 2 3 4\nC 20 100 0 G 21 50 0 4 5 6\n";
    Outcome outcome = LoadWith(readBlock, &phdText, &poly);
    EXPECT_EQ(outcome.err, "ERROR: missing data in POLY file " + PolyPath() + "\nERROR: invalid poly file " +
                               PolyPath() + ", line 3\n");
    EXPECT_EQ(outcome.thrown, "int 1");

    // After an error the run's reader is free again for the next file.
    EXPECT_EQ(LoadWith(readBlock, &phdText, &polyText).thrown, "");
    EXPECT_TRUE(Read().usable);
}

TEST_F(ReadLoaderErrorTest, MissingFilesMakeTheReadUnusable)
{
    Outcome outcome = LoadWith(readBlock, nullptr, &polyText);
    EXPECT_EQ(outcome.err, "    Unable to open file " + PhdPath() + " - skipping.\n");
    EXPECT_EQ(outcome.thrown, "");
    EXPECT_FALSE(Read().usable);
    EXPECT_FALSE(Read().phdLoaded);
    EXPECT_EQ(Read().length, 4);            // what was stored stays
    EXPECT_EQ(Read().ampA[1], 0);           // the .poly file was not read

    outcome = LoadWith(readBlock, &phdText, nullptr);
    EXPECT_EQ(outcome.err, "    Unable to open file " + PolyPath() + " - skipping.\n");
    EXPECT_EQ(outcome.thrown, "");
    EXPECT_FALSE(Read().usable);
    EXPECT_TRUE(Read().phdLoaded);

    // A folder in the place of the PHD file is no regular file.
    Write(readBlock, nullptr, &polyText);
    TestSupport::MakeDir(PhdPath());
    outcome = Load();
    rmdir(PhdPath().c_str());
    EXPECT_EQ(outcome.err, "    Warning: read r: PHD file " + PhdPath() + " is not a regular file - skipping.\n");
    EXPECT_FALSE(Read().usable);
    EXPECT_TRUE(Read().filesRejected);
}

// Only a file that is not there counts as missing: one that is there but
// cannot be opened or read ends the load with the file and the system's
// reason, as root too (whom no permission stops), since skipping it would
// change the results without a word.
TEST_F(ReadLoaderErrorTest, FilesThatAreThereButCannotBeOpenedOrReadEndTheLoad)
{
    const std::string plain = dir / "plain";
    TestSupport::WriteFile(plain, "text\n");
    struct Case {
        const char* what;
        std::string target;         // where a link in the file's place leads; "": to itself
        std::string error;          // after "ERROR: can not "; "": skipped as missing
    };
    std::vector<Case> cases = {
        {"a file where a folder should be", plain + "/r", "open the @ file @: Not a directory"},
        {"a link to itself", "", "open the @ file @: Too many levels of symbolic links"},
        {"a link to nothing", dir / "nothing", ""},
    };
    // A regular file whose first read fails (no page at address 0).
    if (access("/proc/self/mem", R_OK) == 0)
        cases.push_back({"a file whose reading fails", "/proc/self/mem", "read the @ file @: Input/output error"});
    for (const bool phd : {true, false}) {
        const std::string path = phd ? PhdPath() : PolyPath();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (phd ? " (PHD)" : " (.poly)"));
            Write(readBlock, phd ? nullptr : &phdText, phd ? &polyText : nullptr);
            ASSERT_EQ(symlink((c.target.empty() ? path : c.target).c_str(), path.c_str()), 0);
            const Outcome outcome = Load();
            if (c.error.empty()) {
                EXPECT_EQ(outcome.err, "    Unable to open file " + path + " - skipping.\n");
                EXPECT_EQ(outcome.thrown, "");
                EXPECT_FALSE(Read().usable);
                continue;
            }
            std::string error = c.error;
            error.replace(error.find('@'), 1, phd ? "PHD" : ".poly");
            error.replace(error.find('@'), 1, path);
            EXPECT_EQ(outcome.err, "ERROR: can not " + error + "\n");
            EXPECT_EQ(outcome.thrown, "int 1");
        }
    }
    // The run's reader is free again for the next file.
    EXPECT_EQ(LoadWith(readBlock, &phdText, &polyText).thrown, "");
    EXPECT_TRUE(Read().usable);
}

// Files that are cut short, another read's, or no plain file of text are
// refused: one warning names the read, the file and the reason, the read is
// not usable and its PHD file is never rewritten. The assembly holds a
// second read "s" (in contig d), so files can name another read of it.
TEST_F(ReadLoaderErrorTest, RefusedFiles)
{
    const std::string other = "\nCO d 4 1 0 U\nACGT\n\nAF s U 1\n\nRD s 4 0 0\nACGT\n\nQA 1 4 1 4\nDS PHD_FILE: ";
    const std::string foreignPhd = "BEGIN_SEQUENCE s" + phdText.substr(phdText.find('\n'));
    const std::string otherTrace =      // a .poly file of the same bases at other peaks
        "r 1 1 1 1 1\nA 11 100 0 N 0 0 0 1 2 3 4\nC 21 100 0 N 0 0 0 1 2 3 4\nG 31 100 0 N 0 0 0 1 2 3 4\n";
    const std::string empty;
    const std::string text = "This is no .poly file.\nIt holds text.\n";
    struct Case {
        std::string phd;
        std::string poly;
        std::string sPhdFile;           // the PHD file s names
        std::string file;               // the refused file
        std::string reason;
    };
    const Case cases[] = {
        {phdHead + "A 30 10\nC 30 2", polyText, "s.phd.1", PhdPath(), "has no END_DNA line"},
        {phdHead + dnaLines + "A 30 50\n", polyText, "s.phd.1", PhdPath(), "has no END_DNA line"},
        {empty, polyText, "s.phd.1", PhdPath(), "has no END_DNA line"},
        {foreignPhd, polyText, "s.phd.1", PhdPath(), "belongs to read s of the assembly"},
        {phdText, polyText, "r.phd.1", PhdPath(), "is named by read s too"},
        {phdText, empty, "s.phd.1", PolyPath(), "holds no line for any base of the read"},
        {phdText, text, "s.phd.1", PolyPath(), "holds no line for any base of the read"},
        {phdText, otherTrace, "s.phd.1", PolyPath(), "holds no line for any base of the read"},
        {phdText, "s" + polyText.substr(1), "s.phd.1", PolyPath(), "belongs to read s of the assembly"},
        // One warning only: the PHD file's name outside the assembly is not given too.
        {"BEGIN_SEQUENCE x" + phdText.substr(phdText.find('\n')), empty, "s.phd.1", PolyPath(),
         "holds no line for any base of the read"},
    };
    for (const Case& c : cases) {
        const std::string label = c.phd + "|" + c.poly + "|" + c.sPhdFile;
        Write(readBlock + other + c.sPhdFile + "\n", &c.phd, &c.poly);
        Outcome outcome = Load();
        EXPECT_EQ(outcome.err, "    Warning: read r: " + std::string(c.file == PhdPath() ? "PHD" : ".poly") +
                                   " file " + c.file + " " + c.reason + " - skipping.\n")
            << label;
        EXPECT_EQ(outcome.thrown, "") << label;
        EXPECT_FALSE(Read().usable) << label;
        EXPECT_TRUE(Read().filesRejected) << label;
        // With updating on, the file stays as it is, without a word.
        ConfigTesting::CaptureErr err;
        project.run.UpdatePhdFile(*contig, Read());
        EXPECT_EQ(err.Text(), "") << label;
        EXPECT_EQ(TestSupport::ReadFile(PhdPath()), c.phd) << label;
    }

    // A PHD or .poly file that names a read outside the assembly is used, with a warning each.
    const std::string renamedPhd = "BEGIN_SEQUENCE r.ab1" + phdText.substr(phdText.find('\n'));
    const std::string renamedPoly = "r.ab1" + polyText.substr(1);
    Write(readBlock + other + "s.phd.1\n", &renamedPhd, &renamedPoly);
    Outcome outcome = Load();
    EXPECT_EQ(outcome.err, "    Warning: read r: PHD file " + PhdPath() + " names read r.ab1, which is not in the assembly\n"
                           "    Warning: read r: .poly file " + PolyPath() + " names read r.ab1, which is not in the assembly\n");
    EXPECT_TRUE(Read().usable);
    EXPECT_FALSE(Read().filesRejected);
    EXPECT_EQ(Read().ampA[1], 101);
}

// Only regular files are read as PHD and .poly files: a FIFO is refused, not
// waited on, and so is a file beyond the size limit, unread.
TEST_F(ReadLoaderErrorTest, OnlyRegularFilesWithinTheirLimits)
{
    Write(readBlock, nullptr, &polyText);
    ASSERT_EQ(mkfifo(PhdPath().c_str(), 0600), 0);
    // In a child with an alarm clock: a load that waits on the FIFO is killed.
    std::string err;
    const int status = TestSupport::RunInChild([&] {
        alarm(10);
        Outcome outcome = Load();
        const std::string expected = "    Warning: read r: PHD file " + PhdPath() + " is not a regular file - skipping.\n";
        return outcome.err == expected && outcome.thrown.empty() && !Read().usable ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "14 + 128: the load waited on the FIFO";
    unlink(PhdPath().c_str());

    // A link counts as the file it leads to.
    TestSupport::WriteFile(dir / "r.real", phdText);
    ASSERT_EQ(symlink((dir / "r.real").c_str(), PhdPath().c_str()), 0);
    EXPECT_EQ(Load().err, "");
    EXPECT_TRUE(Read().usable);
    unlink(PhdPath().c_str());

    // Files larger than the limits, made sparse.
    struct Case {
        std::string path;
        long long size;
        std::string warning;
    };
    const Case cases[] = {
        {PhdPath(), (64LL << 20) + 1, "PHD file " + PhdPath() + " is larger than 64 MiB"},
        {PolyPath(), (256LL << 20) + 1, ".poly file " + PolyPath() + " is larger than 256 MiB"},
    };
    for (const Case& c : cases) {
        Write(readBlock, &phdText, &polyText);
        ASSERT_EQ(truncate(c.path.c_str(), c.size), 0);
        Outcome outcome = Load();
        EXPECT_EQ(outcome.err, "    Warning: read r: " + c.warning + " - skipping.\n");
        EXPECT_EQ(outcome.thrown, "");
        EXPECT_FALSE(Read().usable);
    }
    // At the limit a file is read (and this one, with its NUL bytes after the text, used).
    Write(readBlock, &phdText, &polyText);
    ASSERT_EQ(truncate(PhdPath().c_str(), 64LL << 20), 0);
    EXPECT_EQ(Load().err, "");
    EXPECT_TRUE(Read().usable);
}

TEST_F(ReadLoaderErrorTest, QualityClipOfTheQaLine)
{
    struct Case {
        const char* qa;
        int clipStart, clipEnd;
        bool usable;
    };
    // The read "AC*GT" has 4 bases in 5 padded positions.
    const Case cases[] = {
        {"QA 1 5 1 5", 1, 4, true},
        {"QA -1 -1 2 3", 1, 3, true},       // both quality values negative: 1 to n - 1
        {"QA 0 0 0 0", 0, 0, false},
        {"QA 2 5 3 4", 2, 3, true},         // the larger start, the smaller end (padded 3 is a pad)
        {"QA 2 5 0 0", 0, 0, false},        // the alignment clip's 0 ends the clip at 0
        {"QA 2 4 1 5 9 9", 2, 3, true},     // further words are not read
    };
    for (const Case& c : cases) {
        std::string block = std::string("AC*GT\n\n") + c.qa + "\nDS PHD_FILE: r.phd.1\n";
        std::string phd = phdHead + dnaLines + "END_DNA\n";
        EXPECT_EQ(LoadWith(block, &phd, &polyText).thrown, "") << c.qa;
        EXPECT_EQ(Read().clipStart, c.clipStart) << c.qa;
        EXPECT_EQ(Read().clipEnd, c.clipEnd) << c.qa;
        EXPECT_EQ(Read().usable, c.usable) << c.qa;
    }

    // A clip 5 to 400 reaching past the alignment 10 to 380.
    std::string bases(400, 'A');
    std::string block = bases + "\n\nQA 5 400 10 380\nDS PHD_FILE: r.phd.1\n";
    EXPECT_EQ(LoadWith(block, &phdText, &polyText).thrown, "");
    EXPECT_EQ(Read().clipStart, 10);
    EXPECT_EQ(Read().clipEnd, 380);
}

TEST_F(ReadLoaderErrorTest, PlainFileNamesOnly)
{
    // A file that would end the run if it were read stands where each name points.
    const std::string bad = "not a PHD file\n";
    TestSupport::MakeDir(dir / "phd_dir");
    TestSupport::WriteFile(dir / "x", bad);
    TestSupport::WriteFile(dir / "phd_dir/x", bad);
    const char* names[] = {"../x", ".", "..", "sub/x", "/abs", "bell\x07"};
    for (const char* name : names) {
        const std::string block = "ACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: r PHD_FILE: " + std::string(name) + "\n";
        Outcome outcome = LoadWith(block, &phdText, &polyText);
        EXPECT_EQ(outcome.err, std::string("    Warning: read r: `") + name + "' is not a plain file name - skipping.\n");
        EXPECT_EQ(outcome.thrown, "");
        EXPECT_FALSE(Read().usable);
        EXPECT_FALSE(Read().phdLoaded);
    }
    EXPECT_EQ(TestSupport::ReadFile(dir / "x"), bad);

    // A read name with a '/' names no .poly file.
    TestSupport::MakeDir(dir / "edit_dir");
    TestSupport::WriteFile(AcePath(), "AS 1 1\n\nCO c\nACGT\n\nAF a/r U 1\n\nRD a/r 4 0 0\n" + readBlock);
    TestSupport::WriteFile(PhdPath(), "BEGIN_SEQUENCE a/r" + phdText.substr(phdText.find('\n')));
    contig = project.Contig("c");
    Outcome outcome = Load();
    EXPECT_EQ(outcome.err, "    Warning: read a/r: `a/r' is not a plain file name - skipping.\n");
    EXPECT_FALSE(Read().usable);
    EXPECT_TRUE(Read().phdLoaded);
}

TEST_F(ReadLoaderErrorTest, ThePhdNameComesFromTheNextNonBlankLine)
{
    struct Case {
        std::string after;          // the ACE text after the QA line
        bool named;
    };
    const Case cases[] = {
        {"DS CHROMAT_FILE: r PHD_FILE: r.phd.1\n", true},
        {"\n\t\nDS PHD_FILE: r.phd.1 TIME: x\n", true},             // assemblers write a blank line first
        {"DS TEMPLATE: t CHROMAT_FILE: r PHD_FILE: r.phd.1\n", true},
        {"\nWR{\nr unaligned assembler 040217:110357\n}\n", false},   // no DS line
        {"\nCO next\n", false},
        {"DS CHROMAT_FILE: r\n", false},                           // a DS line without PHD_FILE:
        {"DS CHROMAT_FILE: r PHD_FILE:\n", false},
        {"XDS PHD_FILE: r.phd.1\n", false},
    };
    for (const Case& c : cases) {
        Outcome outcome = LoadWith("ACGT\nQA 1 4 1 4\n" + c.after, &phdText, &polyText);
        EXPECT_EQ(outcome.thrown, "") << c.after;
        EXPECT_EQ(Read().usable, c.named) << c.after;
        EXPECT_EQ(Read().phdLoaded, c.named) << c.after;
        // Never the PHD folder itself.
        EXPECT_EQ(outcome.err, c.named ? "" : "    Warning: read r: `' is not a plain file name - skipping.\n")
            << c.after;
    }
}

TEST_F(ReadLoaderErrorTest, ReadsWithoutAnRdBlockOfTheirOwn)
{
    // The second read named d has no RD block of its own (a read without
    // any RD block is refused by the index pass). Where both RD blocks of d
    // name one PHD file, the first may not take it either, and the warning
    // says why: the name stands twice, on RD lines 9 and 15.
    TestSupport::MakeDir(dir / "edit_dir");
    TestSupport::MakeDir(dir / "phd_dir");
    TestSupport::MakeDir(dir / "poly_dir");
    TestSupport::WriteFile(dir / "phd_dir/d.phd.1", "BEGIN_SEQUENCE d" + phdText.substr(phdText.find('\n')));
    TestSupport::WriteFile(dir / "poly_dir/d.poly", "d" + polyText.substr(1));
    const std::string noRdBlock = "    Warning: read d has no RD block of its own - skipping.\n";
    const struct {
        const char* secondPhdFile;
        std::string err;
    } cases[] = {
        {"d.second.phd.1", noRdBlock},
        {"d.phd.1", "    Warning: read d: PHD file " + dir.Path() + "/phd_dir/d.phd.1 is named by both RD blocks of d, "
                    "a name that stands twice (RD lines 9 and 15) - skipping.\n" + noRdBlock},
    };
    for (const auto& c : cases) {
        TestSupport::WriteFile(AcePath(), "AS 1 2\n\nCO c\nACGT\n\nAF d U 1\nAF d C 1\n\nRD d 4 0 0\n" +
                                              readBlock.substr(0, readBlock.find("DS")) + "DS PHD_FILE: d.phd.1\n" +
                                              "\nRD d 4 0 0\nACGT\n\nQA 1 4 1 4\nDS PHD_FILE: " + c.secondPhdFile +
                                              "\n");
        contig = project.Contig("c");
        ASSERT_EQ(contig->size(), 2u);
        EXPECT_EQ(project.LoadAll(*contig), c.err);
        const bool shared = c.err != noRdBlock;
        auto read = contig->begin();
        EXPECT_EQ((*read)->usable, !shared);
        EXPECT_EQ((*read)->phdLoaded, !shared);
        for (++read; read != contig->end(); ++read) {
            EXPECT_FALSE((*read)->usable);
            EXPECT_FALSE((*read)->phdLoaded);
            EXPECT_EQ((*read)->length, 0);
            EXPECT_EQ((*read)->clipEnd, 0);
            ASSERT_TRUE((*read)->phdPeak);      // empty arrays, never unset ones
            EXPECT_EQ((*read)->phdPeak[1], INT_MAX);
        }
    }
}

TEST_F(ReadLoaderErrorTest, PhdTags)
{
    project.run.manualTags = {"manual"};
    const auto tag = [](const std::string& type, const std::string& source, const std::string& position) {
        return "\nBEGIN_TAG\nTYPE: " + type + "\nSOURCE: " + source + "\n" + position +
               "DATE: 01/02/03 04:05:06\nBEGIN_COMMENT\nA\nB\nEND_COMMENT\nEND_TAG\n";
    };
    const std::string tags = tag("manual", "editor", "UNPADDED_READ_POS: 0 0\n") +          // out of range
                             tag("manual", "editor", "UNPADDED_READ_POS: 9 9\n") +          // out of range
                             tag("manual", "editor", "") +                                   // no position
                             tag("other", "editor", "UNPADDED_READ_POS: 2 2\n") +            // not a manual type
                             tag("manual", "terValion", "UNPADDED_READ_POS: 2 2\n") +        // the analysis' own
                             "\nBEGIN_TAG\nTYPE:\nSOURCE: editor\nUNPADDED_READ_POS: 2 2\nEND_TAG\n" +  // no type
                             tag("manual", "editor", "UNPADDED_READ_POS: 9 9\nUNPADDED_READ_POS: 2 2\n") +
                             "\nBEGIN_TAG\nKIND manual\nSOURCE: editor\nUNPADDED_READ_POS: 3 3\nEND_TAG\n";
    // A tag without END_TAG (here a foreign one, then an own one) ends
    // before the next BEGIN_TAG or END_SEQUENCE line, comment and all.
    const std::string unclosed = "\nBEGIN_TAG\nTYPE: other\nSOURCE: editor\nBEGIN_COMMENT\nC\n"
                                 "\nBEGIN_TAG\nTYPE: manual\nSOURCE: terValion\nUNPADDED_READ_POS: 1 1\n";
    const std::string phd = phdHead + dnaLines + "END_DNA\n" + tags + unclosed + "\nEND_SEQUENCE\n" +
                            tag("manual", "editor", "UNPADDED_READ_POS: 4 4\n");
    for (const char* orientation : {"U", "C"}) {
        Outcome outcome = LoadWith(readBlock, &phd, &polyText, orientation);
        std::string expected;
        for (const char* line : {"UNPADDED_READ_POS: 0 0\n", "UNPADDED_READ_POS: 9 9\n", "UNPADDED_READ_POS: 9 9\nUNPADDED_READ_POS: 2"}) {
            const std::size_t at = phd.find(line) + std::string("UNPADDED_READ_POS: 9 9\n").size();
            expected += "Warning: UNPADDED_READ_POS out of range in `" + PhdPath() + "', line " +
                        std::to_string(std::count(phd.begin(), phd.begin() + static_cast<long>(at), '\n')) +
                        "  - skipping this tag.\n";
        }
        EXPECT_EQ(outcome.err, expected) << orientation;
        EXPECT_EQ(outcome.thrown, "");
        // The later position of a tag replaces the earlier one; a TYPE line's
        // second word is the type whatever its first; tags after END_SEQUENCE count.
        const bool complemented = *orientation == 'C';
        ASSERT_EQ(contig->manualGenotypes.size(), 3u);
        auto entry = contig->manualGenotypes.begin();
        EXPECT_EQ(entry->first, complemented ? 0 : 1);
        EXPECT_EQ(entry->second.tagPosition, complemented ? 4 : 2);
        ++entry;
        EXPECT_EQ(entry->first, complemented ? 1 : 2);
        EXPECT_EQ(entry->second.tagPosition, 3);
        EXPECT_EQ(entry->second.comment.length, 0);
        ++entry;
        EXPECT_EQ(entry->first, complemented ? 2 : 3);
        EXPECT_STREQ(entry->second.comment.data, "AB");
    }
}

TEST_F(ReadLoaderErrorTest, PolyLinesAreMatchedByPeak)
{
    // Lines whose peak is no base's are passed over unread (even short ones);
    // a mimetrace line with its double blanks reads as twelve words; a
    // header of 0 leaves every factor 1.
    const std::string poly =
        "\n"
        "r 0 5 5 5 5\n"
        "A 5 short\n"
        "A 10 300000 1 N  -1  -1 -1 60000 0 0 0\n"
        "C 15\n"
        "G 30 100 0 C 29 50 0 1 2 3 4\n"
        "T 35\n";
    EXPECT_EQ(LoadWith(readBlock, &phdText, &poly).thrown, "");
    Sequence& read = Read();
    EXPECT_EQ(read.ampA[1], 60000);
    EXPECT_EQ(read.secondBase[1], 'N');
    EXPECT_EQ(read.ampC[2], 0);         // no line for peak 20
    EXPECT_EQ(read.ampT[3], 4);
    EXPECT_EQ(read.secondBase[3], 'C');
    EXPECT_FLOAT_EQ(read.ampRatio[3], 0.5f);
    EXPECT_EQ(read.ampT[4], 0);

}

TEST_F(ReadLoaderErrorTest, NumbersOutOfRange)
{
    // Numbers are held at the limits of an int (so the last line matches the
    // last peak); amplitudes that are not finite or negative read as 0.
    const std::string phd = phdHead + "A 99999999999 10\nC -99999999999 20\nG 60 30\nT 91 99999999999\nEND_DNA\n";
    const std::string poly =
        "r 1 1 1 1 1\n"
        "A 10 100 0 N 0 0 0 nan inf -5 1e300\n"
        "C 20 100 0 N 0 0 0 -0.5 2147483647.9 1.9 0x10\n"
        "T 99999999999 100 0 N 0 0 0 7 7 7 7\n";
    EXPECT_EQ(LoadWith(readBlock, &phd, &poly).thrown, "");
    Sequence& read = Read();
    EXPECT_EQ(read.phdQuality[1], 127);
    EXPECT_EQ(read.quality[1], 0);          // above 90
    EXPECT_EQ(read.phdQuality[2], -128);
    EXPECT_EQ(read.quality[2], -128);
    EXPECT_EQ(read.quality[3], 59);
    EXPECT_EQ(read.quality[4], 0);
    EXPECT_EQ(read.phdPeak[4], INT_MAX);
    EXPECT_EQ(read.ampA[1], 0);
    EXPECT_EQ(read.ampC[1], 0);
    EXPECT_EQ(read.ampG[1], 0);
    EXPECT_EQ(read.ampT[1], INT_MAX);
    EXPECT_EQ(read.ampA[2], 0);
    EXPECT_EQ(read.ampC[2], INT_MAX);
    EXPECT_EQ(read.ampG[2], 1);
    EXPECT_EQ(read.ampT[2], 16);
    EXPECT_EQ(read.ampA[3], 0);             // no line for base 3
    EXPECT_EQ(read.ampA[4], 7);
}

}  // namespace
