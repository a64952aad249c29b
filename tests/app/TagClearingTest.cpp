// Tag clearing (-clear): the program's own CT blocks leave the ACE file and
// its own tags leave the PHD files that the DS lines name; every other line
// stays, each file is replaced whole with mode 0660, and a file that cannot
// be cleared is reported and left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "WriteBackTesting.h"

namespace {

using TestSupport::Entries;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
using WriteBackTesting::Project;

// What tag clearing printed, without the progress meter's lines.
std::string WithoutProgress(const std::string& err)
{
    std::istringstream in(err);
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        // A line that holds "% done" is dropped whole, wherever the meter's text stands in it.
        // Each kept line gets a line end, so a message whose final line end were missing would
        // compare equal; tests that must pin the exact text compare err itself.
        if (line.find("% done") == std::string::npos)
            kept += line + "\n";
    }
    return kept;
}

// Masking with 07777 strips the file type bits and keeps the permission, set-id and sticky bits,
// so a regular file of mode 0660 gives exactly 0660. A failing stat is recorded against the path
// without ending the test. stat follows symbolic links, so a link would give the mode of its
// target.
unsigned int ModeOf(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Clearing prints this before anything else, so the expected messages are built as this text plus
// the errors or warnings of the case.
const std::string clearing = "Clearing Tervalion tags\n\n";

// A block is the program's own when the third word of its header line is the program word, in any
// case: "c t tErVaLiOn" goes, while the word in first or fourth place leaves the block foreign. An
// own block takes at most one following empty line with it, and a foreign block takes none.
TEST(TagClearing, OwnAceBlocksGoInAnyCaseAndEverythingElseStays)
{
    // The first four characters are the opening line "CT{" with its line end. The first case cuts
    // them off with substr(4) and puts "CT{ more" in their place, to show that the rest of an
    // opening line is lost while the block stays.
    const std::string foreign = "CT{\nc comment editor 1 1 050101:101010\nCOMMENT{\nseen\nC}\n}\n";
    struct Case {
        const char* what;
        std::string in, out;
    };
    // In the second case the empty line before the first block stays and each of the two blocks
    // takes the one after it, which leaves a single empty line before x. Line ends are kept as
    // they come, carriage returns included; the one thing added is a line end to a last line that
    // lacks it.
    const std::vector<Case> cases = {
        {"a file without own blocks keeps its text, opening lines cut to CT{",
         "AS 1 1\nCT{ more\n" + foreign.substr(4) + "\n\n", "AS 1 1\n" + foreign + "\n\n"},
        {"the write-back's blocks go with the empty line after them",
         "AS 1 1\n\nCT{\nc repeat terValion 1 2 0\nCOMMENT{\n2-mer\nC}\n}\n\nCT{\nc indelSite terValion 3 3 0\n}\n\nx\n",
         "AS 1 1\n\nx\n"},
        {"the program word in capitals or any mixture of case",
         "AS 1 1\nCT{\nc t TERVALION 1 1\n}\nCT{\nc t tErVaLiOn 1 1\n}\n\n" + foreign,
         "AS 1 1\n" + foreign},
        {"the program word elsewhere in the header is foreign",
         "AS 1 1\nCT{\nterValion t x 1 1\n}\nCT{\nc t x terValion\n}\n",
         "AS 1 1\nCT{\nterValion t x 1 1\n}\nCT{\nc t x terValion\n}\n"},
        {"a non-empty line right after an own block stays", "AS 1 1\nCT{\nc t terValion\n}\nx\n\n",
         "AS 1 1\nx\n\n"},
        {"a file that ended with own blocks ends with one empty line",
         "AS 1 1\n\nCT{\nc t terValion\n}\n\nCT{\nc t terValion\n}\n", "AS 1 1\n\n"},
        {"a closing line with a carriage return closes", "AS 1 1\r\nCT{\r\nc t terValion 1 1\r\n}\r\n\nx\r\n",
         "AS 1 1\r\nx\r\n"},
        {"blank lines at the end stay", "AS 1 1\nx\n\n \n", "AS 1 1\nx\n\n \n"},
        {"a last line gets a line end", "AS 1 1\nx", "AS 1 1\nx\n"},
        {"a CT{ as the last line is copied as it is", "AS 1 1\nCT{ x", "AS 1 1\nCT{ x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p(c.in);
        std::string err;
        // Clear gives -1 when clearing ends well and 1 when a file was reported with an ERROR.
        // ASSERT ends the whole test at the first such failure, so later cases do not run; the
        // trace names the case that stopped it.
        ASSERT_EQ(p.Clear(&err), -1) << err;
        EXPECT_EQ(p.Ace(), c.out);
        EXPECT_EQ(WithoutProgress(err), clearing);
        // The replaced file must have exactly this mode, also in the cases whose text comes out
        // unchanged.
        EXPECT_EQ(ModeOf(p.acePath), 0660u);
        // The folder must hold the ACE file alone: a temporary file left over from the replacement
        // would show up here.
        EXPECT_EQ(Entries(p.editDir), std::vector<std::string>{"proj.ace.1"});
    }
}

// The head of a PHD file: everything up to END_DNA stays as it is, blank
// lines and tag-like lines included.
const std::string head = "BEGIN_SEQUENCE r\n\nBEGIN_COMMENT\n\nCHROMAT_FILE: r\nEND_COMMENT\n"
                         "BEGIN_TAG\nSOURCE: terValion\nBEGIN_DNA\na 10 5\n\n\nEND_DNA\n";
// SOURCE stands on the second line after BEGIN_TAG, which is where clearing looks for it. The last
// eight characters are "END_TAG" and its line end; tests cut them off with substr to get an own
// tag that never closes.
const std::string own = "BEGIN_TAG\nTYPE: dataNeeded\nSOURCE: terValion\nUNPADDED_READ_POS: 1 2\n"
                        "DATE: 01/02/06 10:11:12\nEND_TAG\n";
// Same layout as the own tag, so SOURCE is what decides that it stays. The ACE test above has a
// local of the same name that holds a CT block instead.
const std::string foreign = "BEGIN_TAG\nTYPE: edit\nSOURCE: editor\nUNPADDED_READ_POS: 1 2\nEND_TAG\n";
// Starts with an empty line, because the normalised layout puts one before END_SEQUENCE whatever
// comes before it.
const std::string endSequence = "\nEND_SEQUENCE\n";

// After END_DNA the layout is rebuilt: one empty line before each tag, blank runs shortened to
// one, END_SEQUENCE last. Unlike the ACE file's program word, the SOURCE word must match in case,
// so "tervalion" is foreign here.
TEST(TagClearing, PhdFilesLoseOwnTagsAndTakeTheNormalisedLayout)
{
    struct Case {
        const char* what;
        std::string in, out;
    };
    // A line of blanks and tabs counts as blank: "\n\n \t\n" before WR{ becomes one empty line,
    // and the blank lines after its closing brace give way to the one before END_SEQUENCE.
    // BEGIN_TAG is written afresh, so it loses a trailing word or carriage return, while the other
    // lines of a foreign tag keep theirs.
    const std::vector<Case> cases = {
        {"a converter's file stays as it is", head + endSequence, head + endSequence},
        {"own tags go, foreign tags stay after one empty line each",
         head + "\n" + own + "\n" + foreign + "\n\n" + own + "\n" + foreign + endSequence,
         head + "\n" + foreign + "\n" + foreign + endSequence},
        {"END_SEQUENCE moves behind the tags", head + "\nEND_SEQUENCE\n\n" + foreign + "\n",
         head + "\n" + foreign + endSequence},
        {"runs of blank lines before other lines become one empty line",
         head + "\n\n \t\nWR{\n}\n\n\n", head + "\nWR{\n}\n" + endSequence},
        {"a tag whose SOURCE line is not the second line after BEGIN_TAG is foreign",
         head + "BEGIN_TAG\nTYPE: x\nDATE: y\nSOURCE: terValion\nEND_TAG\n",
         head + "\nBEGIN_TAG\nTYPE: x\nDATE: y\nSOURCE: terValion\nEND_TAG\n" + endSequence},
        {"the SOURCE word of the program in exactly its case",
         head + "BEGIN_TAG x\nTYPE: t\nSOURCE: tervalion\nEND_TAG\n",
         head + "\nBEGIN_TAG\nTYPE: t\nSOURCE: tervalion\nEND_TAG\n" + endSequence},
        {"a foreign tag ends at END_TAG where TYPE was expected",
         head + "BEGIN_TAG\nEND_TAG\nx\n", head + "\nBEGIN_TAG\nEND_TAG\nx\n" + endSequence},
        {"a foreign tag ends at END_TAG where SOURCE was expected, the next own tag goes",
         head + "BEGIN_TAG\nTYPE: t\nEND_TAG\n" + own, head + "\nBEGIN_TAG\nTYPE: t\nEND_TAG\n" + endSequence},
        {"lines ending in a carriage return", head + "BEGIN_TAG\r\nTYPE: t\r\nSOURCE: terValion\r\nEND_TAG\r\n"
         "BEGIN_TAG\r\nTYPE: t\r\nSOURCE: editor\r\nEND_TAG\r\n",
         head + "\nBEGIN_TAG\nTYPE: t\r\nSOURCE: editor\r\nEND_TAG\r\n" + endSequence},
        {"a foreign tag at the end of the file is kept whole", head + "BEGIN_TAG\nTYPE: t\nSOURCE: x\ny",
         head + "\nBEGIN_TAG\nTYPE: t\nSOURCE: x\ny\n" + endSequence},
        // A tag that never closes ends before the next tag or END_SEQUENCE.
        {"a foreign tag without END_TAG stays, the own tag after it goes",
         head + "\nBEGIN_TAG\nTYPE: t\nSOURCE: x\nUNPADDED_READ_POS: 1 1\n\n" + own + endSequence,
         head + "\nBEGIN_TAG\nTYPE: t\nSOURCE: x\nUNPADDED_READ_POS: 1 1\n" + endSequence},
        {"a foreign tag without END_TAG ends at END_SEQUENCE",
         head + "BEGIN_TAG\nTYPE: t\nSOURCE: x\n\nEND_SEQUENCE\n\n" + foreign,
         head + "\nBEGIN_TAG\nTYPE: t\nSOURCE: x\n\n" + foreign + endSequence},
        {"a foreign tag cut after BEGIN_TAG or TYPE stays as it is",
         head + "BEGIN_TAG\nBEGIN_TAG\nTYPE: t\nBEGIN_TAG\nTYPE: t\nSOURCE: x\nEND_TAG\n",
         head + "\nBEGIN_TAG\n\nBEGIN_TAG\nTYPE: t\n\nBEGIN_TAG\nTYPE: t\nSOURCE: x\nEND_TAG\n" + endSequence},
        {"an own tag without END_TAG ends before the next tag",
         head + "\n" + own.substr(0, own.size() - 8) + "\n" + foreign + endSequence,
         head + "\n" + foreign + endSequence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One DS line is enough of an ACE file here, since it is what leads clearing to the PHD
        // file.
        Project p("DS CHROMAT_FILE: r PHD_FILE: r.phd.1\n");
        WriteFile(p.PhdPath("r.phd.1"), c.in);
        std::string err;
        ASSERT_EQ(p.Clear(&err), -1) << err;
        EXPECT_EQ(ReadFile(p.PhdPath("r.phd.1")), c.out);
        EXPECT_EQ(ModeOf(p.PhdPath("r.phd.1")), 0660u);
        EXPECT_EQ(Entries(p.phdDir), std::vector<std::string>{"r.phd.1"});
        // Cleared once, the file is as a second clearing leaves it.
        ASSERT_EQ(p.Clear(&err), -1) << err;
        EXPECT_EQ(ReadFile(p.PhdPath("r.phd.1")), c.out);
    }
}

TEST(TagClearing, EveryDsLineWithAPhdFileNamesOneToClear)
{
    // Read d has blanks before DS, a tab after it and a carriage return at the end, and must still
    // be found. The DS line in the foreign WA block counts and names a a second time; the one in
    // the own CT block does not count, as that block leaves the file.
    const std::string ace =
        "AS 1 4\n\nCO c 4 4 1 U\nACGT\n\n"
        "RD a 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: a PHD_FILE: a.phd.1 TIME: Mon\n\n"
        "RD b 4 0 0\nACGT\n\nQA 1 4 1 4\nDS TEMPLATE: t CHROMAT_FILE: b PHD_FILE: b.phd.1 TIME: Mon\n\n"
        "RD c 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: c TIME: Mon\n\n"
        "RD d 4 0 0\nACGT\n\nQA 1 4 1 4\n  DS\tPHD_FILE: d.phd.1\r\n\n"
        "WA{\nDS PHD_FILE: a.phd.1\n}\n"
        "\nCT{\nc repeat terValion 1 2 0\nDS PHD_FILE: e.phd.1\n}\n";
    Project p(ace);
    for (const char* name : {"a.phd.1", "b.phd.1", "c.phd.1", "d.phd.1", "e.phd.1"}) {
        WriteFile(p.PhdPath(name), head + "\n" + own + endSequence);
        // Mode 0644 differs from the 0660 of a replaced file, so the mode tells afterwards which
        // files were rewritten and which were never touched.
        ASSERT_EQ(chmod(p.PhdPath(name).c_str(), 0644), 0);
    }
    std::string err;
    ASSERT_EQ(p.Clear(&err), -1) << err;
    // The cut falls before the empty line that precedes the own block, and the added line end puts
    // that empty line back: it belongs to the text before the block and stays.
    EXPECT_EQ(p.Ace(), ace.substr(0, ace.find("\nCT{")) + "\n");
    EXPECT_EQ(WithoutProgress(err), clearing);
    // Named on a DS line (a twice): cleared; c is named by none and e only in an own block.
    for (const char* name : {"a.phd.1", "b.phd.1", "d.phd.1"}) {
        EXPECT_EQ(ReadFile(p.PhdPath(name)), head + endSequence) << name;
        EXPECT_EQ(ModeOf(p.PhdPath(name)), 0660u) << name;
    }
    for (const char* name : {"c.phd.1", "e.phd.1"}) {
        EXPECT_EQ(ReadFile(p.PhdPath(name)), head + "\n" + own + endSequence) << name;
        EXPECT_EQ(ModeOf(p.PhdPath(name)), 0644u) << name;
    }
    // Five files went in and five must remain, so no temporary file is left beside them.
    EXPECT_EQ(Entries(p.phdDir).size(), 5u);
    EXPECT_NE(err.find("100% done"), std::string::npos);
}

TEST(TagClearing, PhdFilesThatCannotBeClearedAreReportedAndTheOthersCleared)
{
    const std::string unclosed = head + "\n" + foreign + "\n" + own.substr(0, own.size() - 8);
    Project p("AS 1 1\n"
              "DS CHROMAT_FILE: a PHD_FILE: missing.phd.1\n"
              "DS CHROMAT_FILE: a PHD_FILE: ../outside.phd.1\n"
              "DS CHROMAT_FILE: a PHD_FILE: .\n"
              "DS CHROMAT_FILE: a PHD_FILE: folder\n"
              "DS CHROMAT_FILE: a PHD_FILE: linked.phd.1\n"
              "DS CHROMAT_FILE: a PHD_FILE: unclosed.phd.1\n"
              "DS CHROMAT_FILE: a PHD_FILE: good.phd.1\n"
              "\nCT{\nc t terValion\n}\n");
    // Holds an own tag, so that following the name "../outside.phd.1" out of the PHD folder would
    // show as a changed file in the check below.
    WriteFile(p.dir / "outside.phd.1", head + own);
    TestSupport::MakeDir(p.PhdPath("folder"));
    // A file that is there but cannot be opened, whoever runs the test.
    ASSERT_EQ(symlink((p.dir / "outside.phd.1/x").c_str(), p.PhdPath("linked.phd.1").c_str()), 0);
    WriteFile(p.PhdPath("unclosed.phd.1"), unclosed);
    // Named last in the ACE file, so it is cleared only if clearing goes on after every failure
    // before it.
    WriteFile(p.PhdPath("good.phd.1"), head + own);
    std::string err;
    EXPECT_EQ(p.Clear(&err), 1);
    const std::string phd = p.phdDir + "/";
    // Errors come in the order of the DS lines. The names "../outside.phd.1" and "." get the first
    // message alone; the others that cannot be opened get a second one with the system's reason.
    // The link leads through a regular file as if it were a folder, hence "Not a directory".
    EXPECT_EQ(WithoutProgress(err), clearing + "ERROR: can not open the PHD file " + phd + "missing.phd.1\n"
                                        "ERROR: the PHD file " + phd + "missing.phd.1 stays as it was: "
                                        "No such file or directory\n"
                                        "ERROR: can not open the PHD file " + phd + "../outside.phd.1\n"
                                        "ERROR: can not open the PHD file " + phd + ".\n"
                                        "ERROR: can not open the PHD file " + phd + "folder\n"
                                        "ERROR: the PHD file " + phd + "folder stays as it was: Is a directory\n"
                                        "ERROR: can not open the PHD file " + phd + "linked.phd.1\n"
                                        "ERROR: the PHD file " + phd + "linked.phd.1 stays as it was: Not a directory\n"
                                        "ERROR: the PHD file " + phd + "unclosed.phd.1 ends inside the tag "
                                        "that begins on line 21; it stays as it was\n");
    // Failing PHD files do not hold back the ACE file: its own block is gone, and the DS lines
    // stay even where they name files that could not be cleared.
    EXPECT_EQ(p.Ace(), "AS 1 1\n"
                       "DS CHROMAT_FILE: a PHD_FILE: missing.phd.1\n"
                       "DS CHROMAT_FILE: a PHD_FILE: ../outside.phd.1\n"
                       "DS CHROMAT_FILE: a PHD_FILE: .\n"
                       "DS CHROMAT_FILE: a PHD_FILE: folder\n"
                       "DS CHROMAT_FILE: a PHD_FILE: linked.phd.1\n"
                       "DS CHROMAT_FILE: a PHD_FILE: unclosed.phd.1\n"
                       "DS CHROMAT_FILE: a PHD_FILE: good.phd.1\n\n");
    EXPECT_EQ(ReadFile(p.dir / "outside.phd.1"), head + own);
    EXPECT_EQ(ReadFile(p.PhdPath("unclosed.phd.1")), unclosed);
    EXPECT_EQ(ReadFile(p.PhdPath("good.phd.1")), head + endSequence);
    EXPECT_EQ(Entries(p.phdDir), (std::vector<std::string>{"folder", "good.phd.1", "linked.phd.1", "unclosed.phd.1"}));
}

// A PHD file that the analysis would not read as its read's is left as it
// is, with a warning that names the read, the file and the reason; the run
// goes on and ends well. The reads are listed as the index pass lists them.
TEST(TagClearing, FilesThatAreNoReadsOwnStayAsTheyAre)
{
    const std::string tagged = head + "\n" + own + endSequence;
    struct Case {
        const char* what;
        std::string text;           // of r.phd.1
        std::string sharedWith;     // the second read whose DS line names r.phd.1; "": none
        std::string reason;         // "" when it is cleared
    };
    const std::vector<Case> cases = {
        {"a file of the read", tagged, "", ""},
        {"no END_DNA: clearing would add an END_SEQUENCE line each time",
         "BEGIN_SEQUENCE r\n\nBEGIN_DNA\na 1 2\n\nEND_SEQUENCE\n", "", "has no END_DNA line"},
        {"named by two reads", tagged, "s", "is named by read s too"},
        {"named by two RD blocks of one name", tagged, "r",
         "is named by both RD blocks of r, a name that stands twice (RD lines 10 and 20)"},
        {"the file of another read", "BEGIN_SEQUENCE s" + tagged.substr(tagged.find('\n')), "",
         "belongs to read s of the assembly"},
        {"a name outside the assembly is no reason", "BEGIN_SEQUENCE x" + tagged.substr(tagged.find('\n')), "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p("AS 1 2\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n");
        // Fills in by hand what the index pass would have listed: the reads first, then the PHD
        // file of each with the line of its RD block.
        Tervalion::AssemblyReads& reads = p.run.assemblyReads;
        reads.Start();
        reads.AddRead("r");
        reads.AddRead("s");
        reads.AddPhdFile("r.phd.1", "r", 10);
        // Without sharing, s gets a file of its own, which leaves r.phd.1 with one owner. No DS
        // line of this ACE file names s.phd.1, so it need not exist.
        if (c.sharedWith.empty())
            reads.AddPhdFile("s.phd.1", "s", 20);
        else
            reads.AddPhdFile("r.phd.1", c.sharedWith, 20);
        WriteFile(p.PhdPath("r.phd.1"), c.text);
        ASSERT_EQ(chmod(p.PhdPath("r.phd.1").c_str(), 0644), 0);
        std::string err;
        // A file left alone with a warning is no failure, so the result is -1 in every case here.
        ASSERT_EQ(p.Clear(&err), -1) << err;
        const std::string warning =
            c.reason.empty() ? "" : "Warning: read r: PHD file " + p.PhdPath("r.phd.1") + " " + c.reason + " - not cleared.\n";
        EXPECT_EQ(WithoutProgress(err), clearing + warning);
        const bool cleared = c.reason.empty();
        // The texts that are to be cleared hold an own tag, so a cleared file must differ from
        // what was written.
        EXPECT_EQ(ReadFile(p.PhdPath("r.phd.1")) == c.text, !cleared);
        EXPECT_EQ(ModeOf(p.PhdPath("r.phd.1")), cleared ? 0660u : 0644u);
    }
}

// Only regular files are cleared: a FIFO is reported as a file that cannot
// be opened, without waiting on it; a file beyond the size limit is left.
TEST(TagClearing, OnlyRegularFilesWithinTheLimit)
{
    Project p("AS 1 2\nDS CHROMAT_FILE: f PHD_FILE: fifo.phd.1\nDS CHROMAT_FILE: b PHD_FILE: big.phd.1\n");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(mkfifo(p.PhdPath("fifo.phd.1").c_str(), 0600), 0);
    WriteFile(p.PhdPath("big.phd.1"), head + own);
    // Extends the file to one byte beyond 64 MiB, 67108865 bytes, without writing them out. The
    // own tag at its start would be cleared if the size were not checked.
    ASSERT_EQ(truncate(p.PhdPath("big.phd.1").c_str(), (64LL << 20) + 1), 0);
    // The child keeps a hang from stopping the whole test program: after ten seconds SIGALRM,
    // number 14, ends it, which shows as status 142. The comparison is handed back as the exit
    // status, 0 when both the result and the messages match.
    const int status = TestSupport::RunInChild([&] {
        alarm(10);
        std::string err;
        const int thrown = p.Clear(&err);
        const std::string expected = clearing + "ERROR: can not open the PHD file " + p.PhdPath("fifo.phd.1") +
                                     "\nERROR: the PHD file " + p.PhdPath("fifo.phd.1") +
                                     " stays as it was: it is not a regular file"
                                     "\nWarning: PHD file " + p.PhdPath("big.phd.1") +
                                     " is larger than 64 MiB - not cleared.\n";
        return thrown == 1 && WithoutProgress(err) == expected ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "14 + 128: clearing waited on the FIFO";
}

TEST(TagClearing, AnAceFileEndingInsideAnOwnBlockStaysAsItWas)
{
    const std::string ace = "AS 1 1\nDS PHD_FILE: r.phd.1\n\nCT{\nc t TerValion 1 1\nCOMMENT{\nx\nC}\n";
    Project p(ace);
    WriteFile(p.PhdPath("r.phd.1"), head + own);
    std::string err;
    EXPECT_EQ(p.Clear(&err), 1);
    // Compared without WithoutProgress, so the progress meter must not have printed anything
    // either.
    EXPECT_EQ(err, clearing + "ERROR: the ACE file " + p.acePath +
                       " ends inside the tag block that begins on line 4; it stays as it was\n");
    EXPECT_EQ(p.Ace(), ace);
    EXPECT_EQ(ReadFile(p.PhdPath("r.phd.1")), head + own);
    EXPECT_EQ(Entries(p.editDir), std::vector<std::string>{"proj.ace.1"});
    EXPECT_EQ(Entries(p.phdDir), std::vector<std::string>{"r.phd.1"});

    // Also when only the header follows the opening line.
    Project q("AS 1 1\nCT{\nc t TERVALION");
    EXPECT_EQ(q.Clear(&err), 1);
    EXPECT_EQ(q.Ace(), "AS 1 1\nCT{\nc t TERVALION");
}

TEST(TagClearing, AnAceFileThatCannotBeOpenedIsReported)
{
    Project p;
    ASSERT_EQ(unlink(p.acePath.c_str()), 0);
    std::string err;
    EXPECT_EQ(p.Clear(&err), 1);
    EXPECT_EQ(err, clearing + "ERROR: can not open the ACE file " + p.acePath + "\nERROR: the ACE file " + p.acePath +
                       " stays as it was: No such file or directory\n");
    // Clearing must not create the missing ACE file or leave a temporary one in its place.
    EXPECT_TRUE(Entries(p.editDir).empty());
}

// With no DS line there is no count of files to take a percentage of: the meter shows 0% and must
// not claim 100%, and the own block is cleared all the same.
TEST(TagClearing, AnAssemblyNamingNoPhdFileIsClearedWithTheMeterAtZero)
{
    Project p("AS 0 0\n\nCT{\nc t terValion\n}\n");
    std::string err;
    ASSERT_EQ(p.Clear(&err), -1);
    EXPECT_EQ(p.Ace(), "AS 0 0\n\n");
    EXPECT_EQ(WithoutProgress(err), clearing);
    EXPECT_NE(err.find("   0% done"), std::string::npos);
    EXPECT_EQ(err.find("100% done"), std::string::npos);
}

}  // namespace
