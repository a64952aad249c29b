// Rewriting PHD files with the program's tags, and releasing a read's
// per-base data: the copy without own tags, the tag texts and their order,
// replacement through a complete temporary file (never a lost file), and the
// arrays a released read keeps.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../detect/DetectTesting.h"
#include "PhdTesting.h"
#include "AnalysisRun.h"
#include "ReplacementFile.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"

namespace {

using namespace Tervalion;
using ConfigTesting::CaptureErr;
using PhdTesting::DnaBases;
using PhdTesting::OwnTags;
using PhdTesting::Tag;
using PhdTesting::UpToEndDna;
using TestSupport::Entries;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// A run context, a contig of 806 positions and a PHD folder in a fresh
// temporary folder.
struct PhdFixture {
    // The order of the members matters. phdDir is built from dir, and the contig made in the
    // constructor keeps a pointer to options, so both must be declared first. Members are
    // destroyed in reverse, so the contig goes before the run and the options that it and its
    // reads point to. A fixture must also stay where it was built, because AddRead stores &run in
    // each read.
    TempDir dir;
    Options options = ConfigTesting::StartUpOptions();
    AnalysisRun run;
    std::unique_ptr<Contig> contig;
    std::string phdDir = dir / "phd_dir";

    PhdFixture()
    {
        TestSupport::MakeDir(phdDir);
        run.options = &options;
        // The run's folder name carries its own slash, while PhdPath puts one between folder and
        // file name. Both spell the same path with a single slash, and the tests of the error
        // texts compare against PhdPath letter by letter.
        run.phdDir = String(phdDir + "/");
        run.tagStyle = "genotype";
        // 806 positions, 0 to 805, leave room around the golden read, which covers 5 to 800. Sites
        // can thus lie before and after the read and still be inside the contig.
        contig = DetectTesting::MakeContig(std::string(806, 'A'), &options);
    }

    // A read whose PHD file, name + ".phd.1", holds text; loaded, with its
    // clip over the whole read.
    Sequence& AddRead(const std::string& name, const std::string& padded, int alignedStart,
                      const std::string& text, bool complemented = false)
    {
        // The read's arrays come from the padded string alone; the text is written to disk but not
        // parsed here. The two may therefore disagree, as with "BEGIN_DNA\nEND_DNA\n" under ten
        // bases: the rewrite copies the lines of the file and takes its tag positions from the
        // read.
        Sequence& read = DetectTesting::AddRead(*contig, padded, alignedStart, complemented, name);
        read.run = &run;
        read.phdFile = String(name + ".phd.1");
        read.phdLoaded = true;
        WriteFile(PhdPath(name), text);
        return read;
    }
    std::string PhdPath(const std::string& name) const { return phdDir + "/" + name + ".phd.1"; }
    // The line is built from the run's start time, not from the clock. Rewriting twice under the
    // same run therefore gives the same DATE lines, and the tests can compare whole files byte for
    // byte.
    std::string Date() const { return run.startTime.Format("DATE: %M/%D/%y %h:%m:%s").data; }
    // The rewritten text with its DATE lines as the golden files write them.
    std::string WithoutDates(std::string text) const
    {
        const std::string date = Date();
        // The search resumes at the place just replaced. That ends because the replacement has no
        // digits of a date in it, so it can't match again.
        for (std::size_t at = text.find(date); at != std::string::npos; at = text.find(date, at))
            text.replace(at, date.size(), "DATE: @DATE@");
        return text;
    }
};

// The converter's PHD file of the golden tests.
const std::string& CorvanePhd()
{
    static const std::string text = ReadFile(TestSupport::TestData() + "/phd/3100.phd.1");
    return text;
}

// ---- The tag block and the copy ----

TEST(PhdTags, WritePhdTagWritesOneBlockFromTheRunsTagTexts)
{
    PhdFixture f;
    const std::string path = f.dir / "tags";
    ReplacementFile out;
    ASSERT_TRUE(out.Begin(String(path)));
    // WritePhdTag takes type, comment and date from fields of the run and only the positions as
    // arguments. The fields keep their values between calls, so a caller has to set them anew for
    // each tag. The date text starts with a line break, yet the expected block has no empty line
    // before DATE.
    f.run.tagDate = "\nDATE: 03/07/06 14:05:09";
    f.run.tagType = "dataNeeded";
    f.run.tagComment = " \t";  // nothing but blanks: no comment block
    f.run.WritePhdTag(out, 1, 24);
    f.run.tagType = "homozygoteTT";
    f.run.tagComment = "minor allele";
    // 3000000000 is above 2147483647, the largest 32-bit int, so the position has to stay a long
    // all the way into the printed text.
    f.run.WritePhdTag(out, 3000000000L, 3000000000L);
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFile(path),
              "\nBEGIN_TAG\nTYPE: dataNeeded\nSOURCE: terValion\nUNPADDED_READ_POS: 1 24\n"
              "DATE: 03/07/06 14:05:09\nEND_TAG\n"
              "\nBEGIN_TAG\nTYPE: homozygoteTT\nSOURCE: terValion\n"
              "UNPADDED_READ_POS: 3000000000 3000000000\nDATE: 03/07/06 14:05:09\n"
              "BEGIN_COMMENT\nminor allele\nEND_COMMENT\nEND_TAG\n");
}

TEST(PhdTags, CopyKeepsEverythingButOwnTagsAndEndSequence)
{
    const std::string head = "BEGIN_SEQUENCE r\n\nBEGIN_DNA\na 10 5\n";
    const std::string own = "BEGIN_TAG\nTYPE: dataNeeded\nSOURCE: terValion\nUNPADDED_READ_POS: 1 2\nEND_TAG\n";
    const std::string foreign = "BEGIN_TAG\nTYPE: edit\nSOURCE: editor\n\nEND_TAG\n";
    // One input text and the copy expected from it. The cases start with the same head, so they
    // differ in what follows the DNA lines.
    struct Case {
        const char* what;
        std::string in, out;
    };
    // Filtering starts after an exact END_DNA line; up to there lines are copied as they are. From
    // there on END_SEQUENCE and own tags are dropped, and blank lines wait until a kept line
    // follows. In the third case four blank lines stand between END_DNA and the foreign tag,
    // around END_SEQUENCE and an own tag. They come out as one, while the blank lines after the
    // foreign tag vanish because no kept line follows them.
    const Case cases[] = {
        {"a converter's file", head + "END_DNA\nEND_SEQUENCE\n", head + "END_DNA\n"},
        {"a generator's file without a final line end", head + "END_DNA\nEND_SEQUENCE",
         head + "END_DNA\n"},
        {"own tags go, a foreign tag stays with one blank line before it",
         head + "END_DNA\n\nEND_SEQUENCE\n\n" + own + "\n\n" + foreign + "\n" + own + "\n\n",
         head + "END_DNA\n\n" + foreign},
        {"foreign tags before END_SEQUENCE keep their place",
         head + "END_DNA\n" + foreign + own + "END_SEQUENCE\nWR{\n}\n",
         head + "END_DNA\n" + foreign + "WR{\n}\n"},
        {"a run of blank lines before a kept line becomes one empty line",
         head + "END_DNA\n \n\t\n\nx y\n", head + "END_DNA\n\nx y\n"},
        {"words are separated by any blanks", head + "  END_DNA  \r\n\tEND_SEQUENCE\r\n  BEGIN_TAG\r\n"
         "SOURCE:\tterValion\r\n END_TAG\r\n", head + "  END_DNA  \r\n"},
        {"only the exact words count", head + "END_DNAX\nEND_DNA\nEND_SEQUENCEX\nBEGIN_TAG\n"
         "SOURCE: terValionX\nEND_TAG\n",
         head + "END_DNAX\nEND_DNA\nEND_SEQUENCEX\nBEGIN_TAG\nSOURCE: terValionX\nEND_TAG\n"},
        {"an own tag without END_TAG runs to the end", head + "END_DNA\nBEGIN_TAG\nSOURCE: terValion\nx\n",
         head + "END_DNA\n"},
        // A tag that never closes ends before the next tag or END_SEQUENCE.
        {"a foreign tag without END_TAG stays, the own tag after it goes",
         head + "END_DNA\n\nBEGIN_TAG\nTYPE: edit\nSOURCE: editor\n\nUNPADDED_READ_POS: 1 1\n\n" + own +
             "\nEND_SEQUENCE\n",
         head + "END_DNA\n\nBEGIN_TAG\nTYPE: edit\nSOURCE: editor\n\nUNPADDED_READ_POS: 1 1\n"},
        {"a foreign tag without END_TAG ends at END_SEQUENCE",
         head + "END_DNA\nBEGIN_TAG\nTYPE: edit\n \nEND_SEQUENCE\n" + foreign,
         head + "END_DNA\nBEGIN_TAG\nTYPE: edit\n\n" + foreign},
        {"an own tag without END_TAG ends before the next tag",
         head + "END_DNA\nBEGIN_TAG\nSOURCE: terValion\n\n" + foreign, head + "END_DNA\n\n" + foreign},
        {"a file without END_DNA is copied whole", head + "\nEND_SEQUENCE", head + "\nEND_SEQUENCE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhdFixture f;
        const std::string in = f.dir / "in";
        const std::string out = f.dir / "out";
        WriteFile(in, c.in);
        // The copy is run on the run's own reader, which is opened and closed once for each pass.
        // The writer is likewise used again: Begin after a Commit starts the next file.
        ASSERT_TRUE(f.run.reader.Open(String(in)));
        ReplacementFile writer;
        ASSERT_TRUE(writer.Begin(String(out)));
        f.run.CopyPhdWithoutOwnTags(f.run.reader, writer);
        f.run.reader.Close();
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(ReadFile(out), c.out);
        // A second copy changes nothing.
        ASSERT_TRUE(f.run.reader.Open(String(out)));
        // The second pass writes over the first input. Finding c.out there proves two things at
        // once: the copy of a copy is the same text, and Commit replaces a file that already
        // exists.
        ASSERT_TRUE(writer.Begin(String(in)));
        f.run.CopyPhdWithoutOwnTags(f.run.reader, writer);
        f.run.reader.Close();
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(ReadFile(in), c.out);
    }
}

// ---- The tags of a read ----

// The read of the golden file: the converter's 795 bases with a pad after
// base 100, from aligned position 5, clip 3..790, with a call of every type,
// sites it does not cover or cannot use, indel calls of every code and
// column-indel tags.
Sequence& GoldenRead(PhdFixture& f)
{
    // The pad goes in at index 100, behind base 100, so it takes aligned position 105. With 795
    // bases and one pad the read spans 5 to 800. The clip counts bases without the pad, so bases 1
    // to 2 and 791 to 795 lie outside it.
    std::string padded = DnaBases(CorvanePhd());
    padded.insert(100, "*");
    Sequence& read = f.AddRead("3100", padded, 5, CorvanePhd());
    read.clipStart = 3;
    read.clipEnd = 790;
    struct Call {
        int aligned;
        int type;
        char base, second;
        float score;
    };
    // Base k lies at aligned k + 4 up to base 100, at k + 5 after the pad (105).
    const Call calls[] = {
        {4, 0, 'A', 'A', 0.9f},     // before the read
        {6, 0, 'A', 'A', 0.9f},     // base 2: outside the clip
        {14, 0, 'C', 'C', 0.9f},    // base 10
        {24, 1, 'T', 'T', 0.8f},    // base 20
        {34, 2, 'A', 'G', 0.5f},    // base 30
        {44, 3, 'G', 'T', 0.7f},    // base 40: no tag
        {54, 4, 'G', 'G', 0.6f},    // base 50
        {64, 5, 'C', 'C', 0.6f},    // base 60
        {105, 0, 'A', 'A', 0.9f},   // the pad
        {110, 0, 'N', 'N', 0.9f},   // base 105, an 'N'
        {500, 2, 'C', 'T', 0.999f}, // base 495
        {801, 0, 'A', 'A', 0.9f},   // the first position after the read
    };
    // The site is added to the contig even when the read has no base there, so that the rewrite
    // has to pass over it by itself. Aligned 4 lies before the read and 801 after it; their index
    // falls outside 1..length and nothing may be stored in the arrays.
    for (const Call& c : calls) {
        f.contig->snpSites.Add(SnpSite(c.aligned));
        const int k = read.GetUnpaddedIndex(c.aligned);
        if (k < 1 || k > read.length)
            continue;
        read.base[k] = c.base;
        read.secondBase[k] = c.second;
        read.callType[k] = c.type;
        read.callScore[k] = c.score;
    }
    struct Indel {
        int posn;
        char code;
        int readPosition, length, score;
    };
    // The read positions are given by hand and differ from what the alignment gives: aligned 200
    // is base 195, but the entry says 190. The golden file can thus tell which of the two a tag
    // uses. The entry with code 'X' has read position 0, which is no base, since bases count from
    // 1.
    const Indel indels[] = {{200, 'H', 190, 3, 87}, {210, 'L', 200, 0, 60}, {220, 'S', 210, 0, 45},
                            {230, 'x', 220, 0, -1}, {240, 'w', 230, 0, -1}, {250, 'X', 0, 0, 0},
                            {260, 'N', 250, 0, -1}};
    for (const Indel& i : indels) {
        ReadIndelGenotype g;
        g.code = i.code;
        g.posn = i.posn;
        g.readPosition = i.readPosition;
        g.length = i.length;
        g.score = i.score;
        // The outer key is the contig position and the inner key the read's name, so the name here
        // must be the one given to AddRead.
        f.contig->readIndelGenotypes[i.posn][String("3100")] = g;
    }
    // At this position just another read has a genotype, so looking up "3100" there finds no
    // entry.
    f.contig->readIndelGenotypes[270][String("other")] = ReadIndelGenotype();
    // Of these three columns, 3 lies before the read, 105 is its pad, and 300 is base 295, counted
    // past the pad.
    for (int aligned : {3, 105, 300}) {
        ManualSite tag(aligned);
        tag.tagType = "indelColumn";
        tag.comment = "a consensus comment\n";
        f.contig->columnIndelSites.Add(tag);
    }
    return read;
}

TEST(PhdTags, AConvertersFileGetsTheTagsOfTheGoldenFile)
{
    PhdFixture f;
    Sequence& read = GoldenRead(f);
    // UpdatePhdFile copies the file without own tags, adds the read's current tags and closes with
    // END_SEQUENCE. The result is compared as a whole with the golden file, and the part up to
    // END_DNA once more with the input, which must not change by a byte.
    f.run.UpdatePhdFile(*f.contig, read);
    const std::string once = ReadFile(f.PhdPath("3100"));
    EXPECT_EQ(f.WithoutDates(once), ReadFile(TestSupport::TestData() + "/phd/3100.tags.phd.1"));
    EXPECT_EQ(UpToEndDna(once), UpToEndDna(CorvanePhd()));
    // A second run replaces the first run's tags: the same file again.
    f.run.UpdatePhdFile(*f.contig, read);
    EXPECT_EQ(ReadFile(f.PhdPath("3100")), once);
    EXPECT_EQ(Entries(f.phdDir), std::vector<std::string>{"3100.phd.1"});
}

TEST(PhdTags, ForeignTagsSurviveRewriting)
{
    PhdFixture f;
    const std::string foreign = "BEGIN_TAG\nTYPE: comment\nSOURCE: editor\nUNPADDED_READ_POS: 5 9\n"
                                "BEGIN_COMMENT\nchecked\nEND_COMMENT\nEND_TAG\n";
    // The foreign tag stands after END_SEQUENCE in the input but before it in the result, because
    // END_SEQUENCE is dropped by the copy and written last. The second rewrite therefore meets the
    // tag in the other place and must give the same file. A clip from base 4 adds one own tag over
    // bases 1 to 3.
    Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0,
                               "BEGIN_SEQUENCE r1\n\nBEGIN_DNA\nA 30 1\nEND_DNA\n\nEND_SEQUENCE\n\n" + foreign);
    read.clipStart = 4;
    f.run.UpdatePhdFile(*f.contig, read);
    const std::string once = ReadFile(f.PhdPath("r1"));
    EXPECT_EQ(f.WithoutDates(once),
              "BEGIN_SEQUENCE r1\n\nBEGIN_DNA\nA 30 1\nEND_DNA\n\n" + foreign +
                  "\nBEGIN_TAG\nTYPE: dataNeeded\nSOURCE: terValion\nUNPADDED_READ_POS: 1 3\n"
                  "DATE: @DATE@\nEND_TAG\n\nEND_SEQUENCE\n");
    f.run.UpdatePhdFile(*f.contig, read);
    EXPECT_EQ(ReadFile(f.PhdPath("r1")), once);
}

TEST(PhdTags, AnUnusableReadGetsOneDataNeededTagOverTheWholeRead)
{
    PhdFixture f;
    Sequence& read = GoldenRead(f);
    // The clip 1..0 is empty, and the calls and indel genotypes of the golden read are still set.
    // None of them may yield a tag: for an unusable read the single dataNeeded tag over bases 1 to
    // 795 stands for all.
    read.usable = false;
    read.clipStart = 1;
    read.clipEnd = 0;
    f.run.UpdatePhdFile(*f.contig, read);
    const std::string text = ReadFile(f.PhdPath("3100"));
    EXPECT_EQ(OwnTags(text), (std::vector<Tag>{{"dataNeeded", 1, 795, ""}}));
    EXPECT_EQ(text.substr(UpToEndDna(CorvanePhd()).size()),
              "\nBEGIN_TAG\nTYPE: dataNeeded\nSOURCE: terValion\nUNPADDED_READ_POS: 1 795\n" + f.Date() +
                  "\nEND_TAG\n\nEND_SEQUENCE\n");
}

TEST(PhdTags, DataNeededTagsCoverWhatLiesOutsideTheClipInReadOrder)
{
    struct Case {
        const char* what;
        int clipStart, clipEnd;     // contig orientation
        bool complemented, indelGenotyped;
        std::vector<Tag> tags;
    };
    // The two ends follow different rules. At the start one base outside the clip is not enough
    // for a tag, at the end it is, unless the read was genotyped at an indel. For a complemented
    // read of 10 bases, base b has read position 11 - b. With clip 4..8, bases 9 to 10 become 1 to
    // 2 and bases 1 to 3 become 8 to 10, and the lower positions are written first.
    const std::vector<Case> cases = {
        {"a clip from base 2 writes no leading tag", 2, 10, false, false, {}},
        {"a clip from base 3 writes one", 3, 10, false, false, {{"dataNeeded", 1, 2, ""}}},
        {"one base after the clip gets a tag", 1, 9, false, false, {{"dataNeeded", 10, 10, ""}}},
        {"not for a read genotyped at an indel", 1, 9, false, true, {}},
        {"both ends", 4, 7, false, false, {{"dataNeeded", 1, 3, ""}, {"dataNeeded", 8, 10, ""}}},
        {"a complemented read in its own order", 4, 8, true, false,
         {{"dataNeeded", 1, 2, ""}, {"dataNeeded", 8, 10, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhdFixture f;
        Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n", c.complemented);
        read.clipStart = c.clipStart;
        read.clipEnd = c.clipEnd;
        read.indelGenotyped = c.indelGenotyped;
        f.run.UpdatePhdFile(*f.contig, read);
        EXPECT_EQ(OwnTags(ReadFile(f.PhdPath("r1"))), c.tags);
    }
}

TEST(PhdTags, HeterozygousCallsAsGenotypeOrRankTags)
{
    struct Case {
        const char* what;
        const char* style;
        int rankIndex;
        float score;
        Tag tag;
    };
    // The style is given in full or by its first letter. In genotype style the comment holds the
    // score in percent, 0.96 giving "96", or the rank once rankIndex is not 0. In rank style the
    // rank moves into the type and the genotype into the comment; there rankIndex may stay 0.
    const Case cases[] = {
        {"genotype style, no ranking: the score", "genotype", 0, 0.96f, {"heterozygoteAG", 5, 5, "96"}},
        {"genotype style with ranking: its rank", "g", 4, 0.96f, {"heterozygoteAG", 5, 5, "2"}},
        {"rank style: the rank in the type", "rank", 0, 0.96f, {"terValionRank2", 5, 5, "genotype AG"}},
        {"rank style, lowest rank", "r", 0, 0.1f, {"terValionRank6", 5, 5, "genotype AG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhdFixture f;
        f.run.tagStyle = c.style;
        f.run.rankIndex = c.rankIndex;
        Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n");
        // The read starts at aligned 0 and has no pads, so aligned 4 is base 5, where the call is
        // set below.
        f.contig->snpSites.Add(SnpSite(4));
        read.base[5] = 'A';
        read.secondBase[5] = 'G';
        read.callType[5] = 2;
        read.callScore[5] = c.score;
        f.run.UpdatePhdFile(*f.contig, read);
        EXPECT_EQ(OwnTags(ReadFile(f.PhdPath("r1"))), std::vector<Tag>{c.tag});
    }
}

TEST(PhdTags, ACallTypeWithoutATagDoesNotRepeatTheTagBeforeIt)
{
    PhdFixture f;
    Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n");
    // Type 1 at base 3 yields a tag and type 3 at base 5 does not. Since the tag's type and
    // comment live in fields of the run, the values set for base 3 are still there at base 5.
    // Writing without a check would put a second homozygoteTT tag at 5.
    for (int k : {3, 5}) {
        f.contig->snpSites.Add(SnpSite(k - 1));
        read.callType[k] = k == 3 ? 1 : 3;
        read.base[k] = read.secondBase[k] = 'T';
    }
    f.run.UpdatePhdFile(*f.contig, read);
    EXPECT_EQ(OwnTags(ReadFile(f.PhdPath("r1"))), (std::vector<Tag>{{"homozygoteTT", 3, 3, "minor allele"}}));
}

TEST(PhdTags, AComplementedReadIsTaggedAtItsReadPositions)
{
    PhdFixture f;
    // The read covers aligned 10 to 20 with its pad at 12, so base 3 lies at 13 and base 10 at 20.
    // The tags follow the sites in contig order, which makes the read positions fall: 9, then 8.
    // The letters are not complemented: a stored 'G' gives homozygoteGG.
    Sequence& read = f.AddRead("r1", "AC*GTACGTAC", 10, "BEGIN_DNA\nEND_DNA\n", true);
    f.contig->snpSites.Add(SnpSite(11));    // base 2: read position 9
    f.contig->snpSites.Add(SnpSite(13));    // base 3: read position 8
    read.base[2] = read.secondBase[2] = 'G';
    read.base[3] = 'A';
    read.secondBase[3] = 'C';
    read.callType[3] = 2;
    read.callScore[3] = 0.5f;
    ManualSite tag(20);                     // base 10: read position 1
    tag.tagType = "indelColumn";
    f.contig->columnIndelSites.Add(tag);
    f.run.UpdatePhdFile(*f.contig, read);
    EXPECT_EQ(OwnTags(ReadFile(f.PhdPath("r1"))),
              (std::vector<Tag>{{"homozygoteGG", 9, 9, ""}, {"heterozygoteAC", 8, 8, "50"},
                                {"indelColumn", 1, 1, ""}}));
}

// ---- Replacing the file ----

// -keep leaves the old file under the ".bak" name, in place of an earlier
// one; without it a ".bak" file that is there stays as it is.
TEST(PhdReplacement, KeepLeavesABackupAndOtherwiseAnEarlierOneStays)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        PhdFixture f;
        f.options.keepBackup = keep;
        Sequence& read = GoldenRead(f);
        const std::string path = f.PhdPath("3100");
        // The new text comes in through another file, which takes the place of the old one. The
        // unusual mode 0640 shows that the permissions are carried over and not left at those of a
        // new file.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        WriteFile(path + ".bak", "left by an earlier run\n");
        f.run.UpdatePhdFile(*f.contig, read);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(OwnTags(ReadFile(path)).size(), 15u);
        // The folder holds the same two names either way, so only the content of the ".bak" file
        // tells the cases apart: the text before this rewrite with keepBackup, the earlier run's
        // text without it.
        if (keep) {
            EXPECT_EQ(Entries(f.phdDir), (std::vector<std::string>{"3100.phd.1", "3100.phd.1.bak"}));
            EXPECT_EQ(ReadFile(path + ".bak"), CorvanePhd());
        } else {
            EXPECT_EQ(Entries(f.phdDir), (std::vector<std::string>{"3100.phd.1", "3100.phd.1.bak"}));
            EXPECT_EQ(ReadFile(path + ".bak"), "left by an earlier run\n");
        }
    }
}

TEST(PhdReplacement, AReadWithoutALoadedPhdFileIsSkippedWithAWarning)
{
    PhdFixture f;
    Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "never read\n");
    // The flag alone decides: the file is there and could be opened, but its text was not taken
    // into the read. This is a warning and not an exception, so a run goes on with its other
    // reads.
    read.phdLoaded = false;
    CaptureErr err;
    f.run.UpdatePhdFile(*f.contig, read);
    EXPECT_EQ(err.Text(), "Warning: no PHD file was read for r1 - its tags are not written.\n");
    EXPECT_EQ(ReadFile(f.PhdPath("r1")), "never read\n");
    EXPECT_EQ(Entries(f.phdDir), std::vector<std::string>{"r1.phd.1"});
}

TEST(PhdReplacement, NothingIsWrittenWithoutUpdating)
{
    PhdFixture f;
    f.options.updateFiles = false;
    Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n");
    f.run.UpdatePhdFile(*f.contig, read);
    EXPECT_EQ(ReadFile(f.PhdPath("r1")), "BEGIN_DNA\nEND_DNA\n");
}

TEST(PhdReplacement, APhdFileGoneSinceLoadingEndsTheRun)
{
    PhdFixture f;
    f.options.verbosity = 2;
    Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n");
    ASSERT_EQ(unlink(f.PhdPath("r1").c_str()), 0);
    CaptureErr err;
    try {
        f.run.UpdatePhdFile(*f.contig, read);
        // Without this line the test would pass when nothing is thrown, because the checks of the
        // error sit in the handler.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "PHD file " + f.PhdPath("r1") + " not rewritten: No such file or directory");
    }
    EXPECT_EQ(err.Text(), "Could not open file `" + f.PhdPath("r1") + "' for reading\n");
    EXPECT_TRUE(Entries(f.phdDir).empty());
    // The run's reader is free for the next file.
    Sequence& next = f.AddRead("r2", "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n");
    // The files of a run share one reader. After a failed open it has to accept the next file as
    // usual, or one bad file would spoil the reads after it for a caller that goes on.
    f.run.UpdatePhdFile(*f.contig, next);
    EXPECT_EQ(OwnTags(ReadFile(f.PhdPath("r2"))).size(), 0u);
}

TEST(PhdReplacement, APhdFileThatCannotBeReadEndsTheRun)
{
    // A folder opens but cannot be read.
    PhdFixture f;
    Sequence& read = f.AddRead("r1", "ACGTACGTAC", 0, "");
    ASSERT_EQ(unlink(f.PhdPath("r1").c_str()), 0);
    TestSupport::MakeDir(f.PhdPath("r1"));
    CaptureErr err;
    // On Linux a folder can be opened for reading and the first read then fails with EISDIR. The
    // error thus comes up during the copy, when a temporary file may already exist, and is thrown
    // as an integer. A file that can't be opened gives a std::runtime_error instead.
    EXPECT_THROW(f.run.UpdatePhdFile(*f.contig, read), int);
    EXPECT_EQ(err.Text(), "ERROR: can not read the PHD file " + f.PhdPath("r1") + ": Is a directory; it stays as it was\n");
    EXPECT_EQ(Entries(f.phdDir), std::vector<std::string>{"r1.phd.1"});
}

// Whether text is expected, where each '*' of expected stands for the rest
// of a hidden temporary name: one or more letters, digits and dots.
bool MatchesWithTemporaryName(const std::string& text, const std::string& expected)
{
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have.
    auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.'; };
    std::size_t t = 0;
    for (char c : expected) {
        if (c != '*') {
            if (t == text.size() || text[t++] != c)
                return false;
            continue;
        }
        const std::size_t start = t;
        // The '*' takes as many name characters as it can and never gives one back. The character
        // after it in the expected text must therefore not be a letter, digit or dot. In ".tmp*'
        // for" the name Ab3 ends at the quote; a pattern such as "*x" could not match.
        while (t < text.size() && inName(text[t]))
            ++t;
        if (t == start)
            return false;
    }
    return t == text.size();
}

// A fault while a file is rewritten, in a child process (as the user nobody
// when the tests run as root, so that permissions bind it). The child prints
// what UpdatePhdFile reported into err.txt (and the text of a standard
// exception after it) and exits with 1 for the integer 1, 2 for a standard
// exception and 0 when nothing failed.
int RewriteInChild(PhdFixture& f, Sequence& read, mode_t folderMode, const std::function<void()>& fault)
{
    // The modes are set before the child starts, while the process still has the rights to do so.
    // The child may be another user: it must get through the outer folder and read the PHD file.
    // It can't create files in the outer folder, so err.txt is made here and opened to all for
    // writing.
    chmod(f.dir.Path().c_str(), 0755);
    chmod(f.phdDir.c_str(), folderMode);
    chmod(f.PhdPath(read.name.c_str()).c_str(), 0644);
    const std::string errPath = f.dir / "err.txt";
    WriteFile(errPath, "");
    chmod(errPath.c_str(), 0666);
    return TestSupport::RunInChild(
        [&] {
            std::ofstream errFile(errPath);
            std::streambuf* old = std::cerr.rdbuf(errFile.rdbuf());
            TemporaryFiles::TidyOnSignals();
            // The fault is set inside the child, after its error file is open. A limit set here
            // ends with the child and does not touch the tests that follow.
            fault();
            int status = 0;
            try {
                f.run.UpdatePhdFile(*f.contig, read);
            } catch (int) {
                status = 1;
            } catch (const std::exception& error) {
                std::cerr << error.what() << '\n';
                status = 2;
            }
            // std::cerr must get its old buffer back before errFile goes out of scope, or it would
            // point to a destroyed one.
            std::cerr.rdbuf(old);
            return status;
        },
        true);
}

TEST(PhdReplacement, FaultsLeaveTheOriginalCompleteAndNoTemporaryFile)
{
    struct Case {
        const char* what;
        mode_t folderMode;
        // In the sticky folder the child, as another user, may create its temporary file but not
        // replace a PHD file owned by root, so the rename fails. Without root the child would own
        // the file, the rename would work, and there would be no fault to test.
        bool needsRoot;     // the fault needs a file of another user
        std::function<void()> fault;
        int status;
        std::string message;    // what the child reported, @PHD@ for the PHD file's path
    };
    // Each names the PHD file and the system's reason, never only the hidden temporary file.
    const std::vector<Case> cases = {
        {"a read-only folder", 0555, false, [] {}, 2,
         "Could not open file `@DIR@/.tmp*' for writing\nPHD file @PHD@ not rewritten: Permission denied\n"},
        {"a file size limit", 0777, false,
         [] {
             // The rewritten file is sure to pass 4096 bytes: 795 DNA lines of at least 6 bytes
             // take 4770. Going over the limit also raises SIGXFSZ, which by default ends the
             // process. Status 1 is reached only if the signal does not do that and the write
             // fails with EFBIG.
             struct rlimit limit = {4096, 4096};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         1, "ERROR: can not write the new text of the PHD file @PHD@: File too large; it stays as it was\n"},
        // In a sticky folder only a file's owner may replace it.
        {"a failing rename", 01777, true, [] {}, 1,
         "ERROR: can not rename file @DIR@/.tmp* to @PHD@\n"
         "ERROR: the PHD file @PHD@ stays as it was: Operation not permitted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !TestSupport::RunningAsRoot()) {
            // A printed note and not GTEST_SKIP, which would leave the whole test and with it the
            // cases after this one.
            std::cout << "skipped (needs root for a file of another user): " << c.what << '\n';
            continue;
        }
        PhdFixture f;
        Sequence& read = GoldenRead(f);
        const int status = RewriteInChild(f, read, c.folderMode, c.fault);
        // The folder is made writable again so that it can be cleared away when the fixture goes,
        // also when the tests don't run as root.
        chmod(f.phdDir.c_str(), 0755);
        EXPECT_EQ(status, c.status);
        std::string expected = c.message;
        for (std::size_t at; (at = expected.find("@PHD@")) != std::string::npos;)
            expected.replace(at, 5, f.PhdPath("3100"));
        for (std::size_t at; (at = expected.find("@DIR@")) != std::string::npos;)
            expected.replace(at, 5, f.phdDir);
        EXPECT_TRUE(MatchesWithTemporaryName(ReadFile(f.dir / "err.txt"), expected)) << ReadFile(f.dir / "err.txt");
        EXPECT_EQ(ReadFile(f.PhdPath("3100")), CorvanePhd());
        EXPECT_EQ(Entries(f.phdDir), std::vector<std::string>{"3100.phd.1"});
    }
}

TEST(PhdReplacement, AKilledRunLeavesEveryFileCompleteAndAtMostOneTemporaryFile)
{
    PhdFixture f;
    const int reads = 300;
    std::string padded = DnaBases(CorvanePhd());
    for (int i = 0; i < reads; ++i) {
        Sequence& read = f.AddRead("r" + std::to_string(i), padded, 0, CorvanePhd());
        read.clipStart = 3;
        read.clipEnd = 790;
    }
    // The rewritten text of every file, as an undisturbed run writes it.
    PhdFixture reference;
    Sequence& model = reference.AddRead("r0", padded, 0, CorvanePhd());
    model.clipStart = 3;
    model.clipEnd = 790;
    reference.run.UpdatePhdFile(*reference.contig, model);
    const std::string rewritten = reference.WithoutDates(ReadFile(reference.PhdPath("r0")));

    // The pipe tells the parent when the first file is done. Each side closes the end it does not
    // use. The parent's close of the write end matters most: if the child died early, read would
    // then return 0 and fail the test, where an open write end would leave it waiting for good.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        bool first = true;
        for (Sequence* read : *f.contig) {
            f.run.UpdatePhdFile(*f.contig, *read);
            if (first && write(ready[1], "x", 1) != 1)
                _exit(1);
            first = false;
        }
        // _exit leaves at once, so the child runs neither the destructors of its copies of the
        // fixtures nor any code of the test framework. Returning would destroy the child's copy of
        // the temporary folder object while the parent still needs the folder.
        _exit(0);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the first file is done: kill in the middle
    // SIGKILL can't be caught, so no tidying runs in the child. That the files are complete must
    // come from the way they are replaced: full text in a temporary file first, then a rename.
    kill(child, SIGKILL);
    close(ready[0]);
    int status = 0;
    // Waiting reaps the child and makes sure that it has stopped before the folder is read.
    waitpid(child, &status, 0);

    int done = 0;
    int temporary = 0;
    for (const std::string& name : Entries(f.phdDir)) {
        if (name.rfind(".tmp", 0) == 0) {
            ++temporary;
            continue;
        }
        const std::string text = f.WithoutDates(ReadFile(f.phdDir + "/" + name));
        // Old text or new text, nothing between. The clip 3..790 gives every read own tags, so the
        // two texts differ and the count below is meaningful.
        ASSERT_TRUE(text == CorvanePhd() || text == rewritten) << name;
        done += text == rewritten;
    }
    // Files are rewritten one after another, so a kill can strand one temporary file at most. The
    // checks also hold if the child finished before the signal came: then 300 files are done and
    // none is temporary.
    EXPECT_LE(temporary, 1);
    EXPECT_GE(done, 1);
    EXPECT_EQ(Entries(f.phdDir).size(), static_cast<std::size_t>(reads + temporary));
}

// ---- Another base caller's files ----

TEST(PhdTags, AnotherBaseCallersFilesKeepEveryLineOutsideTheTags)
{
    const std::string shared = TestSupport::SharedData();
    if (shared.empty())
        GTEST_SKIP() << "no shared sample files";
    const std::string source = shared + "/projects/dmel/phd_dir";
    PhdFixture f;
    f.contig->snpSites.Add(SnpSite(100));
    int files = 0;
    for (const std::string& name : Entries(source)) {
        const std::string original = ReadFile(source + "/" + name);
        const std::string bases = DnaBases(original);
        const std::string readName = name.substr(0, name.size() - 6);  // without ".phd.1"
        // Every second read is added complemented, starting with the second file. The site at
        // aligned 100 is base 101 in contig order for both kinds, since these reads start at 0 and
        // have no pads.
        Sequence& read = f.AddRead(readName, bases, 0, original, files % 2 == 1);
        read.clipStart = 20;
        read.clipEnd = read.length - 20;
        read.callType[101] = 1;
        f.run.UpdatePhdFile(*f.contig, read);
        const std::string once = ReadFile(f.PhdPath(readName));
        SCOPED_TRACE(name);
        // The base caller's own comment block, its TRIM line and every DNA
        // line unchanged; after END_DNA only the new tags and END_SEQUENCE.
        ASSERT_EQ(UpToEndDna(once), UpToEndDna(original));
        EXPECT_NE(once.find("TRIM: "), std::string::npos);
        const std::string tail = once.substr(UpToEndDna(original).size());
        // The three tags are one for the bases before the clip, one for the 20 bases after it and
        // one for the call at base 101.
        EXPECT_EQ(OwnTags(tail).size(), 3u);
        EXPECT_EQ(tail.substr(tail.size() - 14), "\nEND_SEQUENCE\n");
        f.run.UpdatePhdFile(*f.contig, read);
        EXPECT_EQ(ReadFile(f.PhdPath(readName)), once);
        ++files;
    }
    // With an empty folder the loop would check nothing and still pass; the count rules that out.
    EXPECT_EQ(files, 10);
}

// ---- Release and the contig's rewrite ----

TEST(ReleaseBaseData, KeepsWhatLaterStepsReadAndRewritesThePhdFileWhenDue)
{
    struct Case {
        const char* what;
        bool update, indel;
        bool rewritten;     // the PHD file got its tags at release
    };
    const Case cases[] = {
        {"updating without indel search", true, false, true},
        {"indel search: tags come after the indel analysis", true, true, false},
        {"no updating", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhdFixture f;
        f.options.updateFiles = c.update;
        f.options.indelOn = c.indel;
        Sequence& read = f.AddRead("r1", "AC*GT", 0, "BEGIN_DNA\nEND_DNA\n");
        read.clipStart = 3;
        read.phdPeak[2] = 24;
        read.quality[2] = 30;
        read.secondBase[2] = 'G';
        // Releasing is also the moment when a PHD file is rewritten, but only with updating on and
        // indel search off. With indel search the tags must wait for results that don't exist yet.
        // The clip from base 3 makes one tag due, so the tag count shows whether the rewrite took
        // place.
        read.ReleaseBaseData();
        EXPECT_EQ(OwnTags(ReadFile(f.PhdPath("r1"))).size(), c.rewritten ? 1u : 0u);
        for (auto* array : {&read.ampA, &read.ampC, &read.ampG, &read.ampT, &read.baseAmp, &read.secondAmp,
                            &read.flags}) {
            EXPECT_EQ(array->lowerBound, 0);
            EXPECT_EQ(array->data.size(), 1u);
        }
        for (auto* array : {&read.logBase, &read.logBaseCopy, &read.logSecond, &read.logSecondCopy,
                            &read.residualBase, &read.residualSecond, &read.ampRatio}) {
            EXPECT_EQ(array->lowerBound, 0);
            EXPECT_EQ(array->data.size(), 1u);
        }
        // Call types and scores go only once the tags made from them are written. In the other two
        // cases they stay whole, one element for each of the 4 bases; the pad in "AC*GT" has none.
        EXPECT_EQ(read.callType.data.size(), c.rewritten ? 1u : 4u);
        EXPECT_EQ(read.callScore.data.size(), c.rewritten ? 1u : 4u);
        EXPECT_EQ(read.phdBase, nullptr);
        EXPECT_EQ(read.phdQuality, nullptr);
        EXPECT_EQ(read.rawSecondBase, nullptr);
        // Bases, secondary bases, qualities, peaks and the map stay.
        EXPECT_EQ(read.base[2], 'C');
        EXPECT_EQ(read.secondBase[2], 'G');
        EXPECT_EQ(read.quality[2], 30);
        EXPECT_EQ(read.phdPeak[2], 24);
        // Aligned 3 is the 'G' behind the pad and still maps to base 3, so positions can be looked
        // up after the release.
        EXPECT_EQ(read.GetUnpaddedIndex(3), 3);
    }
}

TEST(UpdateSequences, RewritesEveryReadOfTheContig)
{
    for (bool progress : {false, true}) {
        SCOPED_TRACE(progress);
        PhdFixture f;
        for (const char* name : {"r1", "r2"})
            f.AddRead(name, "ACGTACGTAC", 0, "BEGIN_DNA\nEND_DNA\n").clipStart = 3;
        CaptureErr err;
        // Progress is printed once before the first read and once after each, which for two reads
        // gives 0, 50 and 100 percent. The heading line appears with or without progress.
        f.contig->UpdateSequences(progress);
        EXPECT_EQ(err.Text(), progress ? "  Updating information for contig1\n   0% done\n  50% done\n 100% done\n"
                                       : "  Updating information for contig1\n");
        for (const char* name : {"r1", "r2"})
            EXPECT_EQ(OwnTags(ReadFile(f.PhdPath(name))), (std::vector<Tag>{{"dataNeeded", 1, 2, ""}}));
    }
    PhdFixture f;
    CaptureErr err;
    // For a contig without reads even the heading is left out, and no percentage of zero reads is
    // worked out.
    f.contig->UpdateSequences(true);
    EXPECT_EQ(err.Text(), "");
}

}  // namespace
