// The conversion run through the program: folder set-up, the trace list,
// read names, skipping and overwriting, the PHD files and the messages for
// traces that cannot be used.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ConverterProject.h"
#include "TestSupport.h"
#include "TraceFixtures.h"

using namespace ConverterProject;
using namespace TestSupport;
using namespace TraceFixtures;

namespace {

// Compares a PHD file with its expected text apart from the time, which differs between runs. The
// flag starts as false, so a file that has no time fails its own check even when the rest matches.
// The path is printed because many tests call this for several files in a row.
void ExpectPhd(const std::string& path, const std::string& expected)
{
    bool timeFound = false;
    EXPECT_EQ(WithoutTime(ReadFile(path), &timeFound), expected) << path;
    EXPECT_TRUE(timeFound) << path;
}

// Writes one trace in six layouts, each plain and gzipped, and expects twelve PHD files that
// differ in nothing but the read name. A layout that is decoded differently from the others shows
// up as a text difference.
TEST(TraceConverterTest, EveryLayoutPlainAndCompressedBecomesItsPhdFile)
{
    Project project;
    const Trace trace = SmallTrace();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"scf2byte", MakeScf(trace, '2', 1)},     {"scf2word", MakeScf(trace, '2', 2)},
        {"scf3byte", MakeScf(trace, '3', 1)},     {"scf3word", MakeScf(trace, '3', 2)},
        {"abif", MakeAbif(trace, "GATC", false)}, {"abifprefix", MakeAbif(trace, "GATC", true)},
    };
    Names expected;
    for (const auto& [name, bytes] : files) {
        project.Add(name + ".scf", bytes);
        project.Add(name + "gz.scf.gz", Gzip(bytes));
        expected.push_back(name + ".phd.1");
        expected.push_back(name + "gz.phd.1");
    }
    // The table starts with "scf2byte" and ends with the "abif" names, so the list is sorted
    // before it is compared with the folder's entries as a whole.
    std::sort(expected.begin(), expected.end());
    const RunResult result = project.Convert({});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(project.PhdFiles(), expected);
    for (const auto& [name, bytes] : files) {
        ExpectPhd(project.Phd(name), ExpectedPhd(name, trace, "KB.bcp", 60));
        ExpectPhd(project.Phd(name + "gz"), ExpectedPhd(name + "gz", trace, "KB.bcp", 60));
    }
    // Every PHD file of one run carries the same time.
    const std::string first = ReadFile(project.Phd("abif"));
    // Takes 31 characters: the 6 of "TIME: " and the 25 that follow. The same stretch must then
    // occur in a PHD file written from another trace of the run.
    const std::string time = first.substr(first.find("TIME: "), 31);
    EXPECT_NE(ReadFile(project.Phd("scf3word")).find(time), std::string::npos);
}

// Both streams are compared in full, so one stray line anywhere fails the test. Progress belongs
// to standard error; with two traces it goes from 0 to 50 to 100.
TEST(TraceConverterTest, WholeRunPrintsBannerProgressAndNothingElse)
{
    Project project;
    project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
    project.Add("b.scf", MakeScf(SmallTrace(), '3', 2));
    const RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, kStart + "   0% done\n  50% done\n 100% done\n");
    EXPECT_EQ(result.out, "");
}

// Eight of the nine traces are damaged, each in its own way, and each must give its message and no
// PHD file. Bad input does not change the exit status, which stays 0; failed writes are what the
// tests of unwritable files expect status 1 for.
TEST(TraceConverterTest, BadTracesAreReportedAndTheBatchGoesOn)
{
    Project project;
    const std::string scf = MakeScf(SmallTrace(), '2', 2);
    // FindEntry gives access to the entry inside this vector, so the change ends up in the bytes
    // that MakeAbif builds below. Only the element count is changed, which makes one channel
    // disagree with the others.
    std::vector<AbifEntry> unequal = AbifEntries(SmallTrace(), "ACGT");
    FindEntry(unequal, "DATA", 11)->elements = 30;
    std::vector<AbifEntry> mismatch = AbifEntries(SmallTrace(), "ACGT");
    FindEntry(mismatch, "PLOC", 1)->elements = 4;
    Trace beyond = SmallTrace();
    beyond.peaks[2] = 600;
    // Starts from a good SCF file and changes just the number of calls in its header. 0x7fffffff
    // is the largest signed 32-bit value, far more calls than the file has bytes, and multiplying
    // it by a record size overflows 32 bits.
    std::string counts = scf;
    Set32(counts, kScfBases, 0x7fffffff);
    // Overwrites 30 bytes from offset 20 and keeps the length. The ten fixed bytes of the gzip
    // header stay intact, so the file still looks like gzip and the damage is found only while it
    // is decompressed.
    std::string corrupt = Gzip(scf);
    corrupt.replace(20, 30, std::string(30, '\x33'));

    // The letter in front of each name fixes the order of the traces, which the list of names in
    // the loop below has to repeat. The good trace comes after seven bad ones and before another,
    // so the run must go on past failures.
    project.Add("a_text.scf", "just some words\n");
    project.Add("b_cut.scf", scf.substr(0, 400));
    project.Add("c_counts.scf", counts);
    project.Add("d_unequal.ab1", MakeAbif(unequal, false));
    project.Add("e_mismatch.ab1", MakeAbif(mismatch, true));
    project.Add("f_beyond.scf", MakeScf(beyond, '3', 2));
    project.Add("g_corrupt.scf.gz", corrupt);
    project.Add("h_good.scf", scf);
    project.Add("i_order.ab1", MakeAbif(SmallTrace(), "GATT", false));
    const RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 0);
    std::string expected = kStart + "   0% done\n";
    int step = 0;
    for (const char* name : {"a_text.scf", "b_cut.scf", "c_counts.scf", "d_unequal.ab1",
                             "e_mismatch.ab1", "f_beyond.scf", "g_corrupt.scf.gz", "h_good.scf",
                             "i_order.ab1"}) {
        // The percentage is rounded up: adding 8 before dividing by 9 gives 108 / 9 = 12 for the
        // first trace, 808 / 9 = 89 for the eighth and 908 / 9 = 100 for the last.
        const int percent = (++step * 100 + 8) / 9;
        // The number is padded to a width of three under two blanks of margin at most: "  12%" and
        // " 100%". The lowest value here is 12, so one-digit numbers need no case.
        expected += std::string(percent < 100 ? "  " : " ") + std::to_string(percent) + "% done\n";
        // A trace's message comes after the progress line that counts it, so the text is built in
        // that order.
        if (std::string(name) != "h_good.scf") expected += InvalidTrace(project.Chromat(name));
    }
    EXPECT_EQ(result.err, expected);
    EXPECT_EQ(project.PhdFiles(), Names{"h_good.phd.1"});
    // Lists the project folder itself, to show that no failed trace left a file beside the usual
    // folders.
    EXPECT_EQ(Entries(project.dir.Path()), (Names{"chromat_dir", "phd_dir", "poly_dir", "tmp"}));
}

// A trace turned down for its qualities, or for having no calls, gives a warning on standard
// output instead of an error, and the status stays 0.
TEST(TraceConverterTest, TracesWithoutQualitiesGiveTheWarningOnStandardOutput)
{
    Project project;
    Trace low = SmallTrace();
    // All five values are below 10. A single 0 is not what turns a short trace down: the five
    // calls of the test on well-formed PHD lines include a 0 as well, and they convert.
    low.qualities = {9, 9, 0, 3, 9};
    Trace noCalls = SmallTrace();
    noCalls.letters.clear();
    noCalls.qualities.clear();
    noCalls.peaks.clear();
    project.Add("low.ab1", MakeAbif(low, "ACGT", false));
    project.Add("none.scf.gz", Gzip(MakeScf(noCalls, '2', 2)));
    const RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 0);
    // The warning names the compressed trace without its .gz, as none.scf, whereas the message for
    // an invalid trace keeps the full file name.
    EXPECT_EQ(result.out, MissingQuality(project.Chromat("low.ab1")) +
                              MissingQuality(project.Chromat("none.scf")));
    EXPECT_EQ(project.PhdFiles(), Names{});
}

// Calls 40 to 59 must carry qualities from 1 to 99 unless they are N; a
// shorter trace is judged on the calls it has.
TEST(TraceConverterTest, QualityGateLooksAtTheCallsFortyToFiftyNine)
{
    // One trace of the table: change edits a trace of the given number of calls before it is
    // written, and converted tells whether a PHD file must come out.
    struct Case {
        const char* name;
        std::size_t calls;
        std::function<void(Trace&)> change;
        bool converted;
    };
    // Indices count from 0, so 40 and 59 are the two ends of the stretch, and 39 and 60 lie just
    // outside it: 120 there does no harm. A trace of 41 calls has one call in the stretch, so its
    // quality alone decides; one of 30 calls has none, and the 0 at index 29 passes.
    const std::vector<Case> cases = {
        {"zero45", 70, [](Trace& t) { t.qualities[45] = 0; }, false},
        {"upperN45", 70, [](Trace& t) { t.qualities[45] = 0; t.letters[45] = 'N'; }, true},
        {"lowerN45", 70, [](Trace& t) { t.qualities[45] = 0; t.letters[45] = 'n'; }, true},
        {"high40", 70, [](Trace& t) { t.qualities[40] = 100; }, false},
        {"high59", 70, [](Trace& t) { t.qualities[59] = 120; }, false},
        {"high39and60", 70, [](Trace& t) { t.qualities[39] = 120; t.qualities[60] = 120; }, true},
        {"short41", 41, [](Trace& t) { t.qualities[40] = 0; }, false},
        {"short41good", 41, [](Trace&) {}, true},
        {"short30", 30, [](Trace& t) { t.qualities[29] = 0; }, true},
    };
    Project project;
    Names converted;
    std::string warnings;
    for (const Case& c : cases) {
        Trace trace = LongTrace(c.calls);
        c.change(trace);
        project.Add(std::string(c.name) + ".ab1", MakeAbif(trace, "ACGT", false));
    }
    const RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 0);
    for (const Case& c : cases) {
        const bool phd = FileExists(project.Phd(c.name));
        EXPECT_EQ(phd, c.converted) << c.name;
        // A warning must be missing exactly when the trace converts. The slash and the blank
        // around the name make it match as a whole file name.
        EXPECT_EQ(result.out.find(std::string("/") + c.name + ".ab1 ") == std::string::npos,
                  c.converted)
            << c.name;
    }
    // The calls lie 12 samples apart from 6 on: call 39 is at 39 * 12 + 6 = 474, call 40 at 486
    // and call 60 at 726. The lines show that 120 outside the judged stretch is written as it is,
    // not capped.
    const std::string phd = ReadFile(project.Phd("high39and60"));
    EXPECT_NE(phd.find("\nT 120 474\nA 30 486\n"), std::string::npos);
    EXPECT_NE(phd.find("\nA 120 726\n"), std::string::npos);
}

// The method's name stops at a line break or NUL; unprintable call bytes
// become N; qualities are written unsigned.
TEST(TraceConverterTest, PhdLinesStayWellFormedWhateverTheTraceHolds)
{
    Project project;
    Trace trace = SmallTrace();
    // Five letters to go with five qualities: A, a blank, 0x01, 0xE9 and a NUL. The NUL is added
    // as a string of its own with a count, since a string made from a literal without a length
    // would end before it.
    trace.letters = std::string("A \x01\xe9", 4) + std::string(1, '\0');
    // The first three values are above 127. Read as signed bytes they would come out negative, 200
    // as -56.
    trace.qualities = {200, 255, 128, 30, 0};
    // The length 7 keeps the NUL and what follows it in the string. Without it the method would
    // already be "abc" here and the case would show nothing.
    const std::vector<std::pair<std::string, std::string>> methods = {
        {"cr", "KB\rjunk"}, {"nul", std::string("abc\0def", 7)}, {"lf", "x\ny"}};
    for (const auto& [name, method] : methods) {
        Trace t = trace;
        t.callMethod = method;
        project.Add(name + ".ab1", MakeAbif(t, "ACGT", false));
    }
    Trace scf = SmallTrace();
    // The same rule for a method stored in an SCF file: the carriage return ends the name, but the
    // blank inside "KB 1.4" belongs to it.
    scf.callMethod = "KB 1.4\r";
    project.Add("scf.scf", MakeScf(scf, '3', 2));
    ASSERT_EQ(project.Convert({}).status, 0);

    // What the PHD files must show: the blank, the two other bytes and the NUL have each become N,
    // while positions and qualities are as in the input.
    Trace shown = trace;
    shown.letters = "ANNNN";
    ExpectPhd(project.Phd("cr"), ExpectedPhd("cr", shown, "KB", 60));
    ExpectPhd(project.Phd("nul"), ExpectedPhd("nul", shown, "abc", 60));
    ExpectPhd(project.Phd("lf"), ExpectedPhd("lf", shown, "x", 60));
    ExpectPhd(project.Phd("scf"), ExpectedPhd("scf", SmallTrace(), "KB 1.4", 60));
}

TEST(TraceConverterTest, MaxIndexIsTheSampleCountLessOne)
{
    Project project;
    Trace trace = SmallTrace();
    // All four channels are brought to the same 600 samples, so the last index is 599.
    for (auto& channel : trace.channels) channel.resize(600, 5);
    project.Add("long.scf", MakeScf(trace, '2', 2));
    ASSERT_EQ(project.Convert({}).status, 0);
    EXPECT_NE(ReadFile(project.Phd("long")).find("\nTRACE_ARRAY_MAX_INDEX: 599\n"),
              std::string::npos);
}

// Two steps lead from file name to read name: .gz goes first, then one extension. So "n.sc.gz"
// becomes "n.sc" and then "n", and "k.x.scf" loses just its last part. Shortened endings such as
// ".s" or a bare dot count as well, but ".SCF" and ".txt" stay, so case matters.
TEST(TraceConverterTest, ReadNamesLoseGzAndKnownExtensions)
{
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a.ab1", "a"},       {"b.abi", "b"},         {"c.scf", "c"},       {"d.scf.gz", "d"},
        {"e.ab", "e"},        {"f.SCF", "f.SCF"},     {"g.txt", "g.txt"},   {"h.ab1.gz", "h"},
        {"i.s", "i"},         {"j.gz", "j"},          {"k.x.scf", "k.x"},   {"l", "l"},
        {"m.", "m"},          {"n.sc.gz", "n"},
    };
    // Under -nostrip the .gz still goes, but the extension stays: "d.scf.gz" gives the read
    // "d.scf".
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"a.ab1", "a.ab1"}, {"d.scf.gz", "d.scf"}, {"f.SCF", "f.SCF"}, {"j.gz", "j"}};
    for (bool strip : {true, false}) {
        Project project;
        const auto& table = strip ? names : kept;
        Names expected;
        for (const auto& [file, read] : table) {
            const std::string bytes = MakeScf(SmallTrace(), '2', 2);
            // The content must fit the name, so only names ending in .gz get compressed bytes. The
            // size is tested first because for a name such as "l" the unsigned size() - 3 would
            // wrap round and substr would throw.
            project.Add(file, file.size() > 3 && file.substr(file.size() - 3) == ".gz" ? Gzip(bytes)
                                                                                       : bytes);
            expected.push_back(read + ".phd.1");
        }
        std::sort(expected.begin(), expected.end());
        const RunResult result = project.Convert(strip ? Names{} : Names{"-nostrip"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(project.PhdFiles(), expected);
        for (const auto& [file, read] : table) {
            const std::string phd = ReadFile(project.Phd(read));
            // rfind with start position 0 can match nowhere but at the beginning, so this tests a
            // prefix. CHROMAT_FILE carries the read name too, not the name of the file.
            EXPECT_EQ(phd.rfind("BEGIN_SEQUENCE " + read + "\n\nBEGIN_COMMENT\nCHROMAT_FILE: " +
                                    read + "\n", 0),
                      0u)
                << file;
        }
    }
}

// An existing PHD file makes the converter pass the trace over, and -o lifts that. The trace c
// shows that a skipped trace is not even read: its content is no trace, yet the first two runs
// report nothing.
TEST(TraceConverterTest, ExistingPhdFilesAreKeptUnlessOverwriting)
{
    Project project;
    project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
    project.Add("b.scf", MakeScf(SmallTrace(), '2', 2));
    const std::string polyA = project.dir / "poly_dir/a.poly";
    WriteFile(project.Phd("a"), "old a\n");
    WriteFile(polyA, "old poly a\n");
    MakeDir(project.Phd("c"));   // any kind of file counts
    project.Add("c.scf", "not even a trace");
    RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 0);
    // Skipped traces count towards the progress as well. Thirds are rounded up, hence 34 and 67.
    EXPECT_EQ(result.err, kStart + "   0% done\n  34% done\n  67% done\n 100% done\n");
    EXPECT_EQ(ReadFile(project.Phd("a")), "old a\n");
    EXPECT_EQ(ReadFile(polyA), "old poly a\n");
    const std::string b = ReadFile(project.Phd("b"));
    EXPECT_EQ(b.rfind("BEGIN_SEQUENCE b\n", 0), 0u);
    const std::string polyB = ReadFile(project.dir / "poly_dir/b.poly");
    EXPECT_EQ(polyB.rfind("b 1 1 1 1 1\n", 0), 0u);

    // A second run converts nothing again: both outputs of every trace stay.
    WriteFile(project.dir / "poly_dir/b.poly", "old poly b\n");
    result = project.Convert({});
    EXPECT_EQ(result.err, kStart + "   0% done\n  34% done\n  67% done\n 100% done\n");
    EXPECT_EQ(ReadFile(project.Phd("a")), "old a\n");
    EXPECT_EQ(ReadFile(project.Phd("b")), b);
    EXPECT_EQ(ReadFile(polyA), "old poly a\n");
    EXPECT_EQ(ReadFile(project.dir / "poly_dir/b.poly"), "old poly b\n");

    // With -o every trace is converted again.
    std::remove(project.Phd("c").c_str());
    // Both spellings of the flag are tried. The old texts are written again in each round, so the
    // second cannot pass on what the first one left.
    for (const char* flag : {"-o", "-overwrite"}) {
        WriteFile(project.Phd("a"), "old a\n");
        WriteFile(project.Phd("b"), "old b\n");
        WriteFile(polyA, "old poly a\n");
        result = project.Convert({flag});
        EXPECT_EQ(result.status, 0);
        ExpectPhd(project.Phd("a"), ExpectedPhd("a", SmallTrace(), "KB.bcp", 60));
        ExpectPhd(project.Phd("b"), ExpectedPhd("b", SmallTrace(), "KB.bcp", 60));
        // Both traces have the same content, so their .poly files differ only in the read name at
        // the very start. Replacing the "b" of b's file by "a" gives the text expected for a.
        EXPECT_EQ(ReadFile(polyA), "a" + polyB.substr(1));
        EXPECT_EQ(ReadFile(project.dir / "poly_dir/b.poly"), polyB);
        // With -o the trace c is no longer passed over, so its bad content is now reported.
        EXPECT_NE(result.err.find(InvalidTrace(project.Chromat("c.scf"))), std::string::npos);
    }
    EXPECT_EQ(project.PhdFiles(), (Names{"a.phd.1", "b.phd.1"}));
}

TEST(TraceConverterTest, ListFileNamesTheTracesByTheFirstWordOfEachLine)
{
    Project project;
    for (const char* name : {"a.scf", "b.scf", "c.scf"}) project.Add(name, MakeScf(SmallTrace(), '2', 2));
    // Five lines that name three traces: words after the first are ignored, the empty line and the
    // one of blanks do not count, and a leading tab, a carriage return and a missing final newline
    // do no harm.
    WriteFile(project.dir / "list", "c.scf and some words\n\n   \n\ta.scf\r\nmissing.scf");
    for (const char* flag : {"-l", "-list"}) {
        // -o makes the round with the second spelling convert the traces again instead of skipping
        // them for their PHD files.
        const RunResult result = project.Convert({flag, "list", "-o"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, kStart + "   0% done\n  34% done\n  67% done\n 100% done\n" +
                                  InvalidTrace(project.Chromat("missing.scf")));
        // b.scf lies in chromat_dir too but gets no PHD file, since a list replaces the folder's
        // content as the source of names.
        EXPECT_EQ(project.PhdFiles(), (Names{"a.phd.1", "c.phd.1"}));
    }

    // "-" reads the list from standard input.
    RunOptions options;
    options.input = "b.scf\n";
    const RunResult result = project.Convert({"-l", "-"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, kStart + "   0% done\n 100% done\n");
    // The files of a and c are left from the runs above; this run adds b.
    EXPECT_EQ(project.PhdFiles(), (Names{"a.phd.1", "b.phd.1", "c.phd.1"}));
}

// A missing list, and a folder given as list (it opens, but nothing can be
// read from it).
TEST(TraceConverterTest, ListFileThatCannotBeOpenedEndsTheRun)
{
    for (const char* list : {"nolist", "chromat_dir"}) {
        Project project;
        project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
        const RunResult result = project.Convert({"-l", list});
        EXPECT_EQ(result.status, 1) << list;
        // There is no progress line before the error: the run ends before it starts on any trace.
        EXPECT_EQ(result.err, kStart + "ERROR: can not open the file " + list + kTerminating);
        EXPECT_EQ(project.PhdFiles(), Names{}) << list;
    }
}

// No output path may leave phd_dir/ and poly_dir/.
TEST(TraceConverterTest, ListEntriesThatMakeNoPlainReadNameAreSkipped)
{
    Project project;
    MakeDir(project.Chromat("sub"));
    const std::string bytes = MakeScf(SmallTrace(), '2', 2);
    // A real trace lies where "../up.scf" leads from chromat_dir, and the same goes for
    // sub/in.scf. So the entries are refused for their names and not because a file is missing.
    WriteFile(project.dir / "up.scf", bytes);
    project.Add("sub/in.scf", bytes);
    project.Add(".scf", bytes);
    // "..gz" loses its .gz and then the remaining dot, so like ".scf" it leaves an empty read
    // name.
    project.Add("..gz", Gzip(bytes));
    project.Add("ok.scf", bytes);
    WriteFile(project.dir / "list", "../up.scf\nsub/in.scf\n.scf\n..gz\nok.scf\n");
    const RunResult result = project.Convert({"-l", "list"});
    EXPECT_EQ(result.status, 0);
    for (const char* entry : {"../up.scf", "sub/in.scf", ".scf", "..gz"}) {
        EXPECT_NE(result.err.find(std::string("ERROR: invalid trace file name ") + entry +
                                  " - skipping.\n"),
                  std::string::npos)
            << entry;
    }
    EXPECT_EQ(project.PhdFiles(), Names{"ok.phd.1"});
    // The full listing shows that no PHD or .poly file was written outside the two output folders.
    EXPECT_EQ(Entries(project.dir.Path()),
              (Names{"chromat_dir", "list", "phd_dir", "poly_dir", "tmp", "up.scf"}));

    // Without stripping, "..gz" is the read name "." and "...gz" is "..".
    project.Add("...gz", Gzip(bytes));
    WriteFile(project.dir / "list", "..gz\n...gz\n");
    const RunResult kept = project.Convert({"-l", "list", "-nostrip"});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.err, kStart + "   0% done\n  50% done\n" +
                            "ERROR: invalid trace file name ..gz - skipping.\n 100% done\n" +
                            "ERROR: invalid trace file name ...gz - skipping.\n");
    EXPECT_EQ(project.PhdFiles(), Names{"ok.phd.1"});
    EXPECT_EQ(Entries(project.dir / "poly_dir"), Names{"ok.poly"});
}

// A read name with a blank or a control character would be several words in
// the PHD and .poly files; a name as long as a file name may be works.
TEST(TraceConverterTest, TraceNamesThatMakeNoOneWordReadNameAreSkipped)
{
    Project project;
    const std::string bytes = MakeScf(SmallTrace(), '2', 2);
    // 249 plus the 6 characters of ".phd.1" makes 255, the usual limit for one file name. That
    // leaves no room for a longer temporary name in the same folder.
    const std::string longest(249, 'r');   // its PHD file name has 255 bytes
    // The "bell" file holds plain bytes despite its .gz. This has no effect, as the name is
    // refused whatever the content.
    for (const std::string& name : {std::string("a b.scf"), std::string("tab\tx.scf"),
                                    std::string("bell\a.scf.gz"), longest + ".scf"})
        project.Add(name, bytes);
    const RunResult result = project.Convert({});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* name : {"a b.scf", "tab\tx.scf", "bell\a.scf.gz"}) {
        EXPECT_NE(result.err.find(std::string("ERROR: invalid trace file name ") + name +
                                  " - skipping.\n"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_EQ(project.PhdFiles(), Names{longest + ".phd.1"});
    EXPECT_EQ(Entries(project.dir / "poly_dir"), Names{longest + ".poly"});
    ExpectPhd(project.Phd(longest), ExpectedPhd(longest, SmallTrace(), "KB.bcp", 60));
}

// Without a folder for the decompressed copy or without gunzip, every
// compressed trace would fail alike: the run ends with the reason, status 1.
// A corrupt compressed file stays an invalid trace.
TEST(TraceConverterTest, BrokenDecompressionEndsTheRunWithItsReason)
{
    Project project;
    project.Add("a.scf.gz", Gzip(MakeScf(SmallTrace(), '2', 2)));
    TempDir emptyPath;
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string message;
    };
    // In the messages / binds more tightly than +, so the path is joined first and the text is put
    // around it. The second case has a usable temporary folder and a PATH that consists of one
    // empty folder, so that finding gunzip is the step that fails.
    const std::vector<Case> cases = {
        {"no folder", {{"TMPDIR", project.dir / "missing"}},
         "can not make a temporary file in " + project.dir / "missing/" +
             ": No such file or directory"},
        {"no gunzip", {{"TMPDIR", project.dir / "tmp"}, {"PATH", emptyPath.Path()}},
         "can not start gunzip: No such file or directory"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.workDir = project.dir.Path();
        options.env = c.env;
        const RunResult result = TestSupport::Run(CORVANE_PROGRAM, {}, options);
        EXPECT_EQ(result.status, 1) << c.name;
        // The progress line that counts the only trace is printed before the trace is
        // decompressed, so 100% stands ahead of the error.
        EXPECT_EQ(result.err, kStart + "   0% done\n 100% done\nERROR: " + c.message + "\n" + kTerminating)
            << c.name;
        EXPECT_EQ(project.PhdFiles(), Names{}) << c.name;
    }
    EXPECT_EQ(Entries(project.dir / "tmp"), Names{});
}

namespace {

// A gunzip that writes 100000 bytes, notes its process id in the file
// GUNZIP_PID and then waits for good, reading a FIFO that nothing is written
// to: a decompression that only the converter can end.
void WriteEndlessGunzip(const TempDir& tools)
{
    // The id is written after head has finished, so once the id can be seen the decompressor has
    // already put out its 100000 bytes. $$ is the id of the shell that runs the script.
    WriteGunzip(tools, "head -c 100000 /dev/zero\n"
                       "echo $$ > \"$GUNZIP_PID\"\n"
                       "@WAIT@\n");
}

// Converts a.scf and then big.scf.gz with the gunzip of tools first on the
// PATH and sends signalNumber once that gunzip waits; the gunzip's process
// id in pid.
RunResult ConvertDuringDecompression(Project& project, const TempDir& tools, int signalNumber, std::string& pid)
{
    // a.scf comes before big.scf.gz, so its outputs are finished when the signal arrives and can
    // be checked for having survived it.
    project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
    // The content is no gzip data and need not be: the gunzip of tools puts out bytes of its own.
    project.Add("big.scf.gz", "compressed");
    const std::string pidFile = project.dir / "pid";
    RunOptions options;
    // The old PATH stays behind the tools folder because the script itself needs programs such as
    // head.
    options.env["PATH"] = tools.Path() + ":" + std::getenv("PATH");
    options.env["GUNZIP_PID"] = pidFile;
    // The shell creates the file before echo fills it, so its existence alone could mean a missing
    // id. The newline ends the id and shows that it is complete.
    options.signalWhen = [&pidFile] {
        return FileExists(pidFile) && ReadFile(pidFile).find('\n') != std::string::npos;
    };
    options.signalNumber = signalNumber;
    const RunResult result = project.Convert({}, options);
    // An id that was never written comes back as an empty string, which the caller checks before
    // using it.
    pid = FileExists(pidFile) ? ReadFile(pidFile) : "";
    pid = pid.substr(0, pid.find('\n'));
    return result;
}

}  // namespace

// SIGINT or SIGTERM while a compressed trace is decompressed: the run ends
// as the signal ends it, without its temporary files and without the
// decompressor, which would otherwise go on alone. A crash signal (SIGSEGV,
// SIGBUS) also removes the decompressed copy (the project checks its TMPDIR
// after the run) and ends with its number; every signal keeps the finished
// files.
TEST(TraceConverterTest, SignalDuringDecompressionLeavesNothingBehind)
{
    TempDir tools;
    WriteEndlessGunzip(tools);
    // With SIGTERM as 15 the status must be 143, and with SIGINT as 2 it must be 130. The crash
    // signals are expected as the bare number, 11 for SIGSEGV.
    const struct {
        int signalNumber;
        int status;
    } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGINT, 128 + SIGINT}, {SIGSEGV, SIGSEGV}, {SIGBUS, SIGBUS}};
    for (const auto& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signalNumber));
        // Each signal gets a new project, so the id file and the outputs of one round cannot be
        // taken for those of the next.
        Project project;
        std::string pid;
        const RunResult result = ConvertDuringDecompression(project, tools, c.signalNumber, pid);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(project.PhdFiles(), Names{"a.phd.1"});
        EXPECT_EQ(Entries(project.dir / "poly_dir"), Names{"a.poly"});
        // The decompressor has ended (or is a zombie waiting for its reaper).
        ASSERT_FALSE(pid.empty());
        // The fake gunzip would wait for good, so if it is still there the test records the
        // failure and kills it itself.
        if (!Ends(pid)) {
            ADD_FAILURE() << "the decompressor outlived the converter";
            kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        }
    }
}

// A PHD file that cannot be written: the message, nothing left of it, the
// other traces converted, and status 1.
TEST(TraceConverterTest, UnwritablePhdFileIsReportedAndTheRunGoesOn)
{
    Project project;
    project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
    project.Add("b.scf", MakeScf(SmallTrace(), '2', 2));
    MakeDir(project.Phd("a"));
    WriteFile(project.Phd("a") + "/inside", "x");   // a folder the rename cannot replace
    // Without -o the folder at a.phd.1 would count as an existing PHD file and the trace would be
    // skipped, so the failing write would not be reached.
    const RunResult result = project.Convert({"-o"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kStart + "   0% done\n  50% done\nERROR: can not write file " +
                              project.Phd("a") + ": Is a directory\n 100% done\n");
    // The a.phd.1 listed here is the folder made above, not an output; the next line checks that
    // its content is untouched.
    EXPECT_EQ(project.PhdFiles(), (Names{"a.phd.1", "b.phd.1"}));
    EXPECT_EQ(Entries(project.Phd("a")), Names{"inside"});
    ExpectPhd(project.Phd("b"), ExpectedPhd("b", SmallTrace(), "KB.bcp", 60));
}

// Renames a folder of the project, trace files and all, out of the way.
void MoveAway(const Project& project, const std::string& folder)
{
    EXPECT_EQ(rename((project.dir / folder).c_str(), (project.dir / (folder + ".moved")).c_str()), 0);
}

TEST(TraceConverterTest, FoldersFailingTheirCheckEndTheRun)
{
    // prepare breaks one folder of a fresh project and returns its path as the message prints it,
    // with the slash at the end.
    struct Case {
        const char* what;
        std::function<std::string(const Project&)> prepare;   // returns the failing path
        std::string message;
    };
    // Mode 0500 allows reading and entering but not writing, and 0300 writing and entering but not
    // reading. A plain file in place of a folder gives the same message as a missing one, while a
    // link to itself is an error of a different kind and has a message of its own.
    const std::vector<Case> cases = {
        {"missing phd_dir",
         [](const Project& p) { MoveAway(p, "phd_dir"); return p.dir / "phd_dir/"; },
         "no such file or directory:"},
        {"chromat_dir is a file",
         [](const Project& p) {
             MoveAway(p, "chromat_dir");
             WriteFile(p.dir / "chromat_dir", "x");
             return p.dir / "chromat_dir/";
         },
         "no such file or directory:"},
        {"poly_dir without write permission",
         [](const Project& p) { chmod((p.dir / "poly_dir").c_str(), 0500); return p.dir / "poly_dir/"; },
         "could not write to directory:"},
        {"phd_dir without read permission",
         [](const Project& p) { chmod((p.dir / "phd_dir").c_str(), 0300); return p.dir / "phd_dir/"; },
         "could not read directory:"},
        {"chromat_dir a loop of links",
         [](const Project& p) {
             MoveAway(p, "chromat_dir");
             EXPECT_EQ(symlink("chromat_dir", (p.dir / "chromat_dir").c_str()), 0);
             return p.dir / "chromat_dir/";
         },
         "could not access directory:"},
    };
    for (const Case& c : cases) {
        Project project;
        project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
        // The trace is added before this step, because some cases move chromat_dir away or put
        // something else at its name.
        const std::string path = c.prepare(project);
        const RunResult result = project.Convert({});
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.err, kStart + "ERROR: " + c.message + " " + path + "\n" + kTerminating)
            << c.what;
        // The permissions are given back before the lookup and before the project's folder is
        // cleaned up, both of which need access. Where the folder was moved away the call just
        // fails, and its result is not used.
        chmod((project.dir / "phd_dir").c_str(), 0700);
        chmod((project.dir / "poly_dir").c_str(), 0700);
        EXPECT_FALSE(FileExists(project.Phd("a"))) << c.what;
    }
}

TEST(TraceConverterTest, FolderInsideAnUnsearchableFolderIsPermissionDenied)
{
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    Project project;
    MakeDir(project.dir / "locked");
    MakeDir(project.dir / "locked/phds");
    // The relative phddir is taken from the project folder, so the PHD files would go to
    // locked/phds/.
    WriteFile(project.dir / ".corvanerc", "phddir locked/phds\n");
    // The mode is taken from the parent, not from phds itself: the folder exists, but the path to
    // it cannot be followed. This must be told apart from a folder that is missing.
    chmod((project.dir / "locked").c_str(), 0);
    const RunResult result = project.Convert({});
    // Done right after the run, so the project can be removed even when a check below fails.
    chmod((project.dir / "locked").c_str(), 0700);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("ERROR: permission denied " + project.dir / "locked/phds/\n"),
              std::string::npos)
        << result.err;
}

TEST(TraceConverterTest, DataFolderComesFromTheWorkingFolderAndDirFlag)
{
    Project project;
    project.Add("a.scf", MakeScf(SmallTrace(), '2', 2));
    MakeDir(project.dir / "edit_dir");
    MakeDir(project.dir / "sub");
    MakeDir(project.dir / "sub/edit_dir");
    MakeDir(project.dir / "myedit_dir");

    // Started in the project's edit_dir/: the project is the data folder.
    RunOptions inEdit;
    // chromat_dir lies beside edit_dir and not in it, so the run succeeds only if the last
    // component of the working folder is cut off.
    inEdit.workDir = project.dir / "edit_dir";
    RunResult result = project.Convert({}, inEdit);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(FileExists(project.Phd("a")));

    // A relative -d ending in edit_dir loses it; from the sub folder "../edit_dir" is the project.
    std::remove(project.Phd("a").c_str());
    RunOptions inSub;
    inSub.workDir = project.dir / "sub";
    result = project.Convert({"-d", "../edit_dir"}, inSub);
    EXPECT_EQ(result.status, 0) << result.err;
    // The earlier PHD file was removed above, so the one found here comes from this run.
    EXPECT_TRUE(FileExists(project.Phd("a")));

    // An absolute -d keeps its edit_dir/.
    result = project.Convert({"-d", project.dir / "edit_dir/"});
    EXPECT_EQ(result.status, 1);
    // The path in the message shows which data folder was used: edit_dir itself, which has no
    // chromat_dir.
    EXPECT_EQ(result.err, kStart + "ERROR: no such file or directory: " + project.dir.Path() +
                              "/edit_dir/chromat_dir/\n" + kTerminating);

    // Only a whole last component is cut: myedit_dir/ stays.
    RunOptions inMine;
    // The name ends with the same letters as edit_dir, so comparing the end of the path without
    // its slash would wrongly cut it.
    inMine.workDir = project.dir / "myedit_dir";
    result = project.Convert({}, inMine);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kStart + "ERROR: no such file or directory: " + project.dir.Path() +
                              "/myedit_dir/chromat_dir/\n" + kTerminating);

    // Absolute chromatogram, PHD and .poly folders do not depend on the data folder.
    TempDir elsewhere;
    for (const char* folder : {"c", "p", "q"}) MakeDir(elsewhere / folder);
    WriteFile(elsewhere / "c/z.ab1", MakeAbif(SmallTrace(), "ACGT", false));
    // Each joined literal carries the line break and the next keyword, which gives three lines:
    // chromatdir with folder c, phddir with p and polydir with q. The sub folder has no
    // chromat_dir, so the run below would fail if the data folder still mattered.
    WriteFile(project.dir / "sub/.corvanerc", "chromatdir " + elsewhere / "c\nphddir " +
                                                  elsewhere / "p\npolydir " + elsewhere / "q\n");
    result = project.Convert({}, inSub);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(FileExists(elsewhere / "p/z.phd.1"));
}

// Temporary copies of compressed traces never go into the working folder.
TEST(TraceConverterTest, DecompressionLeavesNothingBehindInAnyFolder)
{
    Project project;
    const std::string bytes = MakeAbif(SmallTrace(), "ACGT", true);
    project.Add("good.ab1.gz", Gzip(bytes));
    project.Add("bad.ab1.gz", "no gzip at all");
    // The first 40 bytes are valid gzip, so decompression starts and then breaks off, unlike
    // bad.ab1.gz, which is refused from its first bytes.
    project.Add("cut.ab1.gz", Gzip(bytes).substr(0, 40));
    MakeDir(project.dir / "edit_dir");
    RunOptions options;
    // The working folder is an otherwise empty one apart from the data folder, so a stray
    // temporary file would show in its listing below.
    options.workDir = project.dir / "edit_dir";
    const RunResult result = project.Convert({}, options);
    EXPECT_EQ(result.status, 0);
    // The message names the file as it lies in the folder.
    EXPECT_NE(result.err.find(InvalidTrace(project.Chromat("bad.ab1.gz"))), std::string::npos);
    EXPECT_NE(result.err.find(InvalidTrace(project.Chromat("cut.ab1.gz"))), std::string::npos);
    EXPECT_EQ(project.PhdFiles(), Names{"good.phd.1"});
    EXPECT_EQ(Entries(project.dir / "edit_dir"), Names{});
    // gunzip by default replaces a file with its decompressed copy, so the listing also shows that
    // the three compressed traces are still there under their own names.
    EXPECT_EQ(Entries(project.dir / "chromat_dir"),
              (Names{"bad.ab1.gz", "cut.ab1.gz", "good.ab1.gz"}));
}

}  // namespace
