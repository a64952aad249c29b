// The chromatogram reader on traces built byte by byte: every layout, plain
// and compressed, and the malformed files it must refuse.
#include "TraceReader.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "TraceFixtures.h"

using namespace TestSupport;
using namespace TraceFixtures;
using Corvane::TraceReader;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Sets the variable for this process and for the children it starts, so the tests use it to
    // steer the reader's temporary folder as well as the tools it runs. Objects for the same name
    // may nest, because the inner one puts back the value the outer one had set.
    ScopedEnv(const char* name, const std::string& value) : name(name)
    {
        // The pointer from getenv may go stale once setenv runs, so the old text is copied first.
        const char* old = std::getenv(name);
        hadOld = old != nullptr;
        if (hadOld) oldValue = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again rather than left as an empty string; hadOld
        // keeps the two cases apart.
        if (hadOld) {
            setenv(name, oldValue.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    // Holds the pointer, not a copy, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    bool hadOld = false;
    std::string oldValue;
};

// A folder with the trace files, and a private TMPDIR that must stay empty.
class TraceReaderTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so TMPDIR already names the folder when it is
    // made here.
    TraceReaderTest() { MakeDir(dir / "tmp"); }
    ~TraceReaderTest() override
    {
        // Runs after the test body, when the body's local readers are gone, so it also catches a
        // copy that a failed or refused open left behind.
        EXPECT_TRUE(Entries(dir / "tmp").empty()) << "a temporary file remains";
    }

    // Writes the bytes under name and opens them with a fresh reader.
    bool Open(const std::string& name, const std::string& bytes, TraceReader& reader)
    {
        // The path given to the reader is a local here, so a change Open makes to it is lost;
        // tests that check the changed path build their own.
        WriteFile(dir / name, bytes);
        Tervalion::String path((dir / name).c_str());
        return reader.Open(path);
    }

    // Must be declared before tmp, whose initial value is made from it. Destruction runs the other
    // way round, so TMPDIR is restored before the folder object goes.
    TempDir dir;
    ScopedEnv tmp{"TMPDIR", dir / "tmp"};
};

// Compares what the reader gives out with the trace the file was built from, by way of GetTraces,
// GetBases and callMethod. It needs a trace for which GetBases succeeds. A failed ASSERT leaves
// this function but not the calling test.
void ExpectTrace(const TraceReader& reader, const Trace& trace)
{
    ASSERT_EQ(reader.sampleCount, trace.channels[0].size());
    std::uint16_t* channels[4];
    std::uint32_t count = 0;
    // GetTraces hands over four arrays made with new[], which the caller must free; the loop below
    // does so after comparing each one.
    reader.GetTraces(channels, count);
    EXPECT_EQ(count, trace.channels[0].size());
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::vector<std::uint16_t>(channels[k], channels[k] + count), trace.channels[k])
            << "channel " << "ACGT"[k];
        delete[] channels[k];
    }
    Tervalion::String letters, qualities;
    Tervalion::Vector<long> peaks;
    ASSERT_TRUE(reader.GetBases(letters, qualities, peaks));
    EXPECT_EQ(std::string(letters.data, letters.length), trace.letters);
    // Qualities are raw byte values in a string, not digits: quality 30 is the single character
    // with code 30.
    EXPECT_EQ(std::string(qualities.data, qualities.length),
              std::string(trace.qualities.begin(), trace.qualities.end()));
    for (std::size_t b = 0; b < trace.peaks.size(); ++b) {
        EXPECT_EQ(peaks.Get(static_cast<int>(b)), static_cast<long>(trace.peaks[b])) << b;
    }
    // GetBases adds one entry behind the last call's peak, holding the sample count. For
    // SmallTrace, entries 0 to 4 are the peaks and entry 5 is 60.
    EXPECT_EQ(peaks.Get(static_cast<int>(trace.peaks.size())), static_cast<long>(count));
    EXPECT_STREQ(reader.callMethod.data, trace.callMethod.c_str());
}

// A file layout under test: a label for failure messages and the function that turns a trace into
// the file's bytes. The label of a one-byte layout must contain "8-bit", since the full-range test
// skips layouts by that text.
struct Layout {
    const char* name;
    std::function<std::string(const Trace&)> make;
};

const std::vector<Layout>& Layouts()
{
    // Sample sizes 4 and 0 are written into the header as they stand while the samples take two
    // bytes, so these entries check that any size but 1 is read as two-byte. Versions 1.00 and
    // 4.00 check that the layout follows from being above 2 or not, rather than from an exact
    // version.
    static const std::vector<Layout> layouts = {
        {"scf 2.00 8-bit", [](const Trace& t) { return MakeScf(t, '2', 1); }},
        {"scf 2.00 16-bit", [](const Trace& t) { return MakeScf(t, '2', 2); }},
        {"scf 1.00 size 4", [](const Trace& t) { return MakeScf(t, '1', 4); }},
        {"scf 3.00 8-bit", [](const Trace& t) { return MakeScf(t, '3', 1); }},
        {"scf 3.00 16-bit", [](const Trace& t) { return MakeScf(t, '3', 2); }},
        {"scf 4.00 size 0", [](const Trace& t) { return MakeScf(t, '4', 0); }},
        {"abif ACGT", [](const Trace& t) { return MakeAbif(t, "ACGT", false); }},
        {"abif GATC", [](const Trace& t) { return MakeAbif(t, "GATC", false); }},
        {"abif GATC prefixed", [](const Trace& t) { return MakeAbif(t, "GATC", true); }},
    };
    return layouts;
}

TEST_F(TraceReaderTest, EveryLayoutPlainAndCompressedGivesTheTrace)
{
    // The largest sample in this trace is 250, so the one-byte layouts hold it without loss and
    // one expected trace serves them all.
    const Trace trace = SmallTrace();
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const std::string bytes = layout.make(trace);
        {
            TraceReader reader;
            ASSERT_TRUE(Open("plain", bytes, reader));
            ExpectTrace(reader, trace);
        }
        // A path naming the compressed file loses its ".gz"; a missing path
        // whose ".gz" form exists is read compressed and stays as it is.
        WriteFile(dir / "packed.gz", Gzip(bytes));
        // The second pair works because no file called "packed" is ever written; only its ".gz"
        // form is in the folder.
        for (const auto& [given, after] : {std::pair<std::string, std::string>{"packed.gz", "packed"},
                                           {"packed", "packed"}}) {
            TraceReader reader;
            Tervalion::String path((dir / given).c_str());
            ASSERT_TRUE(reader.Open(path)) << given;
            EXPECT_EQ(std::string(path.data), dir / after);
            ExpectTrace(reader, trace);
        }
    }
}

// Open's steps apart, the reading on a thread of its own: the same trace,
// and the decompressed copy stays until RemoveTemporaryFile.
TEST_F(TraceReaderTest, ReadingInStepsOnAnotherThreadGivesWhatOpenGives)
{
    // The steps must run in this order: Locate settles which file to read, MakeTemporaryFile
    // prepares the copy if that file is compressed, ReadLocated reads, and RemoveTemporaryFile
    // deletes the copy.
    const Trace trace = SmallTrace();
    const std::string bytes = MakeAbif(trace, "GATC", true);
    WriteFile(dir / "plain.ab1", bytes);
    WriteFile(dir / "packed.ab1.gz", Gzip(bytes));
    for (const auto& [given, after] : {std::pair<std::string, std::string>{"plain.ab1", "plain.ab1"},
                                       {"packed.ab1.gz", "packed.ab1"},
                                       {"packed.ab1", "packed.ab1"}}) {
        SCOPED_TRACE(given);
        TraceReader reader;
        Tervalion::String path((dir / given).c_str());
        ASSERT_TRUE(reader.Locate(path));
        EXPECT_EQ(std::string(path.data), dir / after);
        const bool compressed = given.find("packed") == 0;
        EXPECT_EQ(reader.IsCompressed(), compressed);
        // sourcePath names the file really on disk, so both packed cases give "packed.ab1.gz",
        // while path has no ".gz" in either.
        EXPECT_EQ(std::string(reader.sourcePath.data), dir / (compressed ? "packed.ab1.gz" : given));
        if (compressed) {
            ASSERT_TRUE(reader.MakeTemporaryFile());
        }
        bool read = false;
        // The join comes before read is looked at, so the two threads never touch it or the reader
        // at the same time.
        std::thread([&] { read = reader.ReadLocated(); }).join();
        ASSERT_TRUE(read);
        ExpectTrace(reader, trace);
        EXPECT_EQ(Entries(dir / "tmp").size(), compressed ? 1u : 0u);
        // Also called for the plain file, where no copy was made and there must be nothing to
        // complain about.
        reader.RemoveTemporaryFile();
        EXPECT_EQ(Entries(dir / "tmp"), std::vector<std::string>{});
    }
    TraceReader missing;
    Tervalion::String path((dir / "missing.ab1").c_str());
    EXPECT_FALSE(missing.Locate(path));
    // A failed Locate still leaves the path that was asked for in sourcePath.
    EXPECT_EQ(std::string(missing.sourcePath.data), dir / "missing.ab1");
}

// ".scf" at byte 0 decides, whatever stands at byte 128: here the first
// one-byte sample point of A, C, G and T spells "ABIF".
TEST_F(TraceReaderTest, ScfMagicWinsOverAbifBehindThePrefix)
{
    Trace trace = SmallTrace();
    trace.channels[0][0] = 'A';
    trace.channels[1][0] = 'B';
    trace.channels[2][0] = 'I';
    trace.channels[3][0] = 'F';
    // Version 2 stores the four channels of a sample point side by side, so with one byte each the
    // first point fills bytes 128 to 131. Version 3 would put the first four samples of A there
    // instead.
    const std::string bytes = MakeScf(trace, '2', 1);
    // Checks the fixture itself: if the bytes did not spell this, the test would pass without
    // showing anything.
    ASSERT_EQ(bytes.substr(128, 4), "ABIF");
    TraceReader reader;
    ASSERT_TRUE(Open("both", bytes, reader));
    ExpectTrace(reader, trace);
}

TEST_F(TraceReaderTest, SixteenBitSamplesKeepTheirFullRange)
{
    Trace trace = SmallTrace();
    // Each value catches a different slip: 65535 is the top of the range, 40000 turns negative if
    // taken as signed, and 256 becomes 0 if the high byte is lost. In version 3 the samples 0,
    // 65535, 0 are stored as 0, 65535, 2, so the sums must wrap at 16 bits.
    trace.channels[0][3] = 65535;
    trace.channels[1][4] = 40000;
    trace.channels[2][5] = 256;
    for (const Layout& layout : Layouts()) {
        if (std::string(layout.name).find("8-bit") != std::string::npos) continue;
        SCOPED_TRACE(layout.name);
        TraceReader reader;
        ASSERT_TRUE(Open("wide", layout.make(trace), reader));
        ExpectTrace(reader, trace);
    }
}

// Stored version 3 values are second differences, summed twice with wrap-around.
TEST_F(TraceReaderTest, VersionThreeSamplesAreDecodedFromSecondDifferences)
{
    // Three samples of zero and no calls: the stored differences are all zero, and the test
    // overwrites those of channel A, which begin at byte 128.
    Trace trace;
    for (auto& channel : trace.channels) channel.assign(3, 0);
    for (int sampleSize : {2, 1}) {
        std::string bytes = MakeScf(trace, '3', sampleSize);
        if (sampleSize == 2) {
            bytes.replace(128, 6, std::string("\0\1\0\0\0\0", 6));   // A: 1, 0, 0
        } else {
            bytes.replace(128, 3, std::string("\xc8\x64\x00", 3));   // A: 200, 100, 0
        }
        TraceReader reader;
        ASSERT_TRUE(Open("v3", bytes, reader));
        // Two bytes: 1, 0, 0 sums to the steps 1, 1, 1 and then to 1, 2, 3. One byte: 200, 100, 0
        // gives the steps 200, 44 (300 - 256), 44 and then 200, 244, 32 (288 - 256).
        const std::vector<std::uint16_t> expected =
            sampleSize == 2 ? std::vector<std::uint16_t>{1, 2, 3}
                            : std::vector<std::uint16_t>{200, 244, 32};
        EXPECT_EQ(reader.channels[0], expected) << "sample size " << sampleSize;
        // Both running sums must start again at zero for the next channel; carried over from A in
        // the two-byte case, they would give 4, 5, 6 here.
        EXPECT_EQ(reader.channels[1], std::vector<std::uint16_t>(3, 0));
    }
}

TEST_F(TraceReaderTest, ScfQualityIsTheProbabilityOfTheCallsOwnChannel)
{
    Trace trace = SmallTrace();
    trace.letters = "aCgXN";   // lower case takes its channel; other letters get 0
    for (char version : {'2', '3'}) {
        TraceReader reader;
        ASSERT_TRUE(Open("case", MakeScf(trace, version, 2), reader));
        // MakeScf puts 1 in the channels that are not the call's own and 77 in all four for X and
        // N. A 1 or a 77 in the result would therefore mean that the wrong channel was read or
        // that an unknown letter was given a quality.
        EXPECT_EQ(reader.qualities, (std::vector<unsigned char>{12, 30, 45, 0, 0})) << version;
        EXPECT_EQ(std::string(reader.bases.begin(), reader.bases.end()), "aCgXN");
    }
}

TEST_F(TraceReaderTest, BasesWithoutRealQualitiesAreReportedAndLeaveQualitiesAlone)
{
    struct Case {
        std::vector<std::uint8_t> qualities;
        bool result;
    };
    // The cases fix the edge between 9 and 10: a highest quality of 9 is not enough, while a
    // single 10 among zeros is. As signed bytes, 128 to 255 are -128 to -1 and so fall below it.
    const std::vector<Case> cases = {
        {{9, 0, 9, 3, 1}, false},
        {{128, 200, 255, 130, 140}, false},   // signed: all negative
        {{20, 0, 35, 0, 0}, true},
        {{10, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        Trace trace = SmallTrace();
        trace.qualities = c.qualities;
        TraceReader reader;
        ASSERT_TRUE(Open("q", MakeAbif(trace, "ACGT", false), reader));
        Tervalion::String letters, qualities("untouched");
        Tervalion::Vector<long> peaks;
        // Even when the result is false, letters and peaks are filled in, with the end entry of 60
        // behind the five peaks; qualities alone keeps its earlier content.
        EXPECT_EQ(reader.GetBases(letters, qualities, peaks), c.result);
        EXPECT_STREQ(letters.data, "ACGTA");
        EXPECT_EQ(peaks.Get(5), 60);
        EXPECT_EQ(std::string(qualities.data, qualities.length),
                  c.result ? std::string(c.qualities.begin(), c.qualities.end()) : "untouched");
    }
}

TEST_F(TraceReaderTest, TraceWithoutCallsLeavesAllOutputsUntouched)
{
    Trace trace = SmallTrace();
    trace.letters.clear();
    trace.qualities.clear();
    trace.peaks.clear();
    std::vector<AbifEntry> noBases = AbifEntries(SmallTrace(), "ACGT");
    // Index 6 follows from the order in AbifEntries: DATA 1, DATA 9 to 12, FWO_, then PBAS 1. PBAS
    // 2, PCON and PLOC stay, so the reader must neither fall back on the other call set nor refuse
    // the file for the leftover entries.
    noBases.erase(noBases.begin() + 6);   // PBAS 1
    for (const std::string& bytes : {MakeScf(trace, '2', 2), MakeAbif(noBases, false)}) {
        TraceReader reader;
        ASSERT_TRUE(Open("none", bytes, reader));
        EXPECT_EQ(reader.sampleCount, 60u);
        Tervalion::String letters("a"), qualities("b");
        Tervalion::Vector<long> peaks;
        // The preset values show that nothing was written: unlike a trace with poor qualities, one
        // without calls changes neither letters nor peaks.
        peaks.Append(7);
        EXPECT_FALSE(reader.GetBases(letters, qualities, peaks));
        EXPECT_STREQ(letters.data, "a");
        EXPECT_STREQ(qualities.data, "b");
        EXPECT_EQ(peaks.Get(0), 7);
    }
}

TEST_F(TraceReaderTest, ScfCallMethodIsTheRestOfTheBcalLine)
{
    Trace trace = SmallTrace();
    // Only the newline ends the value, so a carriage return and blanks remain part of it.
    trace.callMethod = "KB 1.2\r";
    TraceReader reader;
    ASSERT_TRUE(Open("bcal", MakeScf(trace, '3', 2), reader));
    EXPECT_STREQ(reader.callMethod.data, "KB 1.2\r");

    std::string noBcal = MakeScf(SmallTrace(), '2', 2);
    // The replacement has the same length, so the comment size in the header still fits and the
    // missing key is the sole difference.
    noBcal.replace(noBcal.find("BCAL="), 5, "XCAL=");
    TraceReader other;
    ASSERT_TRUE(Open("nobcal", noBcal, other));
    EXPECT_STREQ(other.callMethod.data, "");
}

// Data of at most 4 bytes stands in the entry's own offset field.
TEST_F(TraceReaderTest, AbifSmallDataIsReadFromTheEntry)
{
    // Two calls make PBAS and PCON 2 bytes each, PLOC 2 x 2 = 4 bytes, which is just the limit,
    // and SPAC 3 bytes: the length byte and "KB". MakeAbif therefore puts all four into their
    // entries.
    Trace trace = SmallTrace();
    trace.letters = "CA";
    trace.qualities = {33, 44};
    trace.peaks = {18, 54};
    trace.callMethod = "KB";
    TraceReader reader;
    ASSERT_TRUE(Open("small", MakeAbif(trace, "TCAG", false), reader));
    ExpectTrace(reader, trace);

    std::vector<AbifEntry> entries = AbifEntries(SmallTrace(), "ACGT");
    // The data is still in the file; a count of 0 must win over the length byte that stands there.
    FindEntry(entries, "SPAC", 2)->elements = 0;   // no text at all
    TraceReader empty;
    ASSERT_TRUE(Open("nospac", MakeAbif(entries, false), empty));
    EXPECT_STREQ(empty.callMethod.data, "");

    entries = AbifEntries(SmallTrace(), "ACGT");
    entries.pop_back();   // SPAC 2 missing
    TraceReader none;
    ASSERT_TRUE(Open("nospac2", MakeAbif(entries, false), none));
    EXPECT_STREQ(none.callMethod.data, "");
}

TEST_F(TraceReaderTest, LaterAbifEntryReplacesAnEarlierOne)
{
    std::vector<AbifEntry> entries = AbifEntries(SmallTrace(), "ACGT");
    // Two letters would not match the five entries of PLOC and PCON, so the file opens only if the
    // later PBAS 1 has replaced this one, count included.
    entries.insert(entries.begin(), {"PBAS", 1, 2, 1, 2, "TT"});   // replaced by the real one
    TraceReader reader;
    ASSERT_TRUE(Open("twice", MakeAbif(entries, true), reader));
    ExpectTrace(reader, SmallTrace());
}

// Each malformed variant is refused as a whole.
TEST_F(TraceReaderTest, MalformedTracesAreRefused)
{
    // Starting from good files, each case damages one thing, so that a refusal can be put down to
    // it. The patching helpers work on copies and leave these strings whole.
    const std::string scf = MakeScf(SmallTrace(), '2', 2);
    const std::string scf3 = MakeScf(SmallTrace(), '3', 1);
    auto patchedScf = [](std::string bytes, std::size_t field, std::uint32_t value) {
        Set32(bytes, field, value);
        return bytes;
    };
    // The change is made before the file is laid out, so offsets and data sizes follow the new
    // data. The element counts do not: MakeAbif writes them as they stand, which lets a case make
    // count and data disagree.
    auto abif = [](const std::function<void(std::vector<AbifEntry>&)>& change,
                   bool prefixed = false, std::uint16_t entrySize = 28) {
        std::vector<AbifEntry> entries = AbifEntries(SmallTrace(), "GATC");
        change(entries);
        return MakeAbif(entries, prefixed, entrySize);
    };
    // The count stays 4 whatever the text, so for "GAT" the fourth letter is the zero byte that
    // pads the entry.
    auto order = [&](const std::string& text) {
        return abif([&](std::vector<AbifEntry>& e) { FindEntry(e, "FWO_", 1)->data = text; });
    };
    const std::string goodAbif = MakeAbif(SmallTrace(), "GATC", true);
    std::string abifDirectoryCount = goodAbif;
    // The prefix takes 128 bytes, and the number of directory entries stands 18 bytes into the
    // header: 4 + 2 + 4 + 4 + 2 + 2. At 28 bytes each, 1000 entries need 28000 bytes, far more
    // than the file has.
    Set32(abifDirectoryCount, 128 + 18, 1000);
    std::string abifDataOffset = MakeAbif(SmallTrace(), "GATC", false);
    // Finds the entry DATA 10 by its name and big-endian number; the length 8 is needed because
    // the text contains zero bytes. The data offset stands 20 bytes into the entry.
    abifDataOffset.replace(abifDataOffset.find("DATA\0\0\0\x0a", 0, 8) + 20, 4, "\x7f\0\0\0", 4);
    std::string gzipCorrupt = Gzip(scf);
    // Bytes 20 to 59 lie behind the 10-byte gzip header, so the file still starts as gzip and
    // fails during decompression.
    gzipCorrupt.replace(20, 40, std::string(40, '\x55'));
    Trace lastPeak = SmallTrace();
    lastPeak.peaks.back() = 60;   // equal to the sample count

    // Several counts would pass a size check done in 32 bits: 0x40000000 samples of 4 x 2 bytes
    // make 2^33, which wraps to 0. The check has to be done in wider numbers.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"text file", "this is no chromatogram, just some text that is long enough\n"},
        {"scf magic only", ".scf"},
        {"scf header cut short", scf.substr(0, 100)},
        {"scf samples cut short", scf.substr(0, 300)},
        {"scf comments cut short", scf.substr(0, scf.size() - 5)},
        {"scf version 3 cut short", scf3.substr(0, scf3.size() - 40)},
        {"scf sample count beyond the file", patchedScf(scf, kScfSamples, 0x40000000)},
        {"scf sample count at 32-bit overflow", patchedScf(scf, kScfSamples, 0x80000000)},
        {"scf samples offset beyond the file", patchedScf(scf, kScfSamplesOffset, 0xfffffff0)},
        {"scf base count beyond the file", patchedScf(scf, kScfBases, 0x20000000)},
        {"scf bases offset beyond the file", patchedScf(scf, kScfBasesOffset, 100000)},
        {"scf comments beyond the file", patchedScf(scf, kScfCommentsSize, 5000)},
        {"scf comments offset beyond the file", patchedScf(scf, kScfCommentsOffset, 0xffffffff)},
        {"scf peak at the sample count", MakeScf(lastPeak, '2', 2)},
        {"scf version 3 peak beyond the trace", MakeScf(lastPeak, '3', 2)},
        {"abif cut short", goodAbif.substr(0, goodAbif.size() - 10)},
        {"abif header cut short", std::string("ABIF\0\x65tdir", 10)},
        {"abif directory beyond the file", abifDirectoryCount},
        {"abif directory entries too small",
         abif([](std::vector<AbifEntry>&) {}, false, 20)},
        {"abif DATA offset beyond the file", abifDataOffset},
        {"abif DATA lengths differ",
         abif([](std::vector<AbifEntry>& e) {
             // The other three channels keep 60, so the mismatch is a single sample.
             FindEntry(e, "DATA", 10)->elements = 59;
         })},
        {"abif DATA 12 missing",
         abif([](std::vector<AbifEntry>& e) { FindEntry(e, "DATA", 12)->number = 13; })},
        {"abif DATA count beyond the file",
         abif([](std::vector<AbifEntry>& e) {
             // All four channels get the same count, so their lengths agree and the file's size is
             // what must refuse them.
             for (int n = 9; n <= 12; ++n) FindEntry(e, "DATA", n)->elements = 0x7fffffff;
         })},
        {"abif FWO_ missing",
         abif([](std::vector<AbifEntry>& e) { FindEntry(e, "FWO_", 1)->number = 2; })},
        {"abif FWO_ of 3 letters", order("GAT")},
        {"abif FWO_ with a letter twice", order("GATA")},
        {"abif FWO_ with another letter", order("GATN")},
        {"abif FWO_ in lower case", order("gatc")},
        {"abif PLOC shorter than PBAS",
         abif([](std::vector<AbifEntry>& e) { FindEntry(e, "PLOC", 1)->elements = 4; })},
        {"abif PCON longer than PBAS",
         abif([](std::vector<AbifEntry>& e) { FindEntry(e, "PCON", 1)->elements = 6; })},
        {"abif PCON missing",
         abif([](std::vector<AbifEntry>& e) { FindEntry(e, "PCON", 1)->number = 2; })},
        {"abif PBAS count beyond the file",
         abif([](std::vector<AbifEntry>& e) {
             // Changed together, so that the three lengths agree and the case does not end at the
             // check for unequal lengths.
             for (const char* name : {"PBAS", "PCON", "PLOC"}) {
                 FindEntry(e, name, 1)->elements = 0x10000000;
             }
         })},
        {"abif small PLOC data too long for its entry",
         abif([](std::vector<AbifEntry>& e) {
             for (const char* name : {"PBAS", "PCON", "PLOC"}) {
                 AbifEntry* entry = FindEntry(e, name, 1);
                 // Four bytes now stand in the entry itself while the count is still 5. The three
                 // counts agree, but PLOC would need 10 bytes.
                 entry->data = entry->data.substr(0, 4);
             }
         })},
        {"abif SPAC beyond the file",
         abif([](std::vector<AbifEntry>& e) { FindEntry(e, "SPAC", 2)->elements = 1000000; })},
        {"abif peak beyond the trace",
         abif([](std::vector<AbifEntry>& e) {
             // Peaks are two bytes each, high byte first, so bytes 8 and 9 are the fifth call's.
             // 0x003c is 60, one more than the last sample index.
             FindEntry(e, "PLOC", 1)->data.replace(8, 2, std::string("\0\x3c", 2));
         })},
        {"corrupt gzip", gzipCorrupt},
    };
    for (const auto& [what, bytes] : cases) {
        TraceReader reader;
        // The ".gz" name is what sends the bytes through gunzip; the other cases are read
        // directly.
        const std::string name = std::string(what) == "corrupt gzip" ? "bad.gz" : "bad";
        EXPECT_FALSE(Open(name, bytes, reader)) << what;
    }
}

TEST_F(TraceReaderTest, MissingFilesAndFoldersAreRefused)
{
    TraceReader missing;
    Tervalion::String path((dir / "nothing").c_str());
    EXPECT_FALSE(missing.Open(path));
    EXPECT_EQ(std::string(path.data), dir / "nothing");

    // A compressed name that does not exist: refused, and the path has lost its ".gz".
    TraceReader missingGz;
    Tervalion::String gzPath((dir / "nothing.scf.gz").c_str());
    EXPECT_FALSE(missingGz.Open(gzPath));
    EXPECT_EQ(std::string(gzPath.data), dir / "nothing.scf");

    MakeDir(dir / "folder");
    TraceReader folder;
    Tervalion::String folderPath((dir / "folder").c_str());
    EXPECT_FALSE(folder.Open(folderPath));

    // A pipe is refused without waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Nothing ever opens the writing end, so a reader that waited for it would hang the test
    // instead of failing it.
    TraceReader pipe;
    Tervalion::String pipePath((dir / "pipe").c_str());
    EXPECT_FALSE(pipe.Open(pipePath));
}

// A system that cannot decompress fails the open with its reason, which
// tells it from a bad trace: no gunzip to run, no folder for the copy.
TEST_F(TraceReaderTest, DecompressionWithoutGunzipOrTemporaryFolderNamesTheReason)
{
    // Packed before PATH is changed below, since Gzip itself looks up its tool there.
    WriteFile(dir / "t.scf.gz", Gzip(MakeScf(SmallTrace(), '2', 2)));
    {
        TempDir emptyPath;
        ScopedEnv path("PATH", emptyPath.Path());
        TraceReader reader;
        Tervalion::String tracePath((dir / "t.scf.gz").c_str());
        EXPECT_FALSE(reader.Open(tracePath));
        EXPECT_STREQ(reader.systemError.data, "can not start gunzip: No such file or directory");
    }
    {
        // Hides the fixture's TMPDIR for this block only; the checks further down rely on it
        // pointing to "tmp" again.
        ScopedEnv folder("TMPDIR", dir / "missing");
        TraceReader reader;
        Tervalion::String tracePath((dir / "t.scf.gz").c_str());
        EXPECT_FALSE(reader.Open(tracePath));
        // "/" binds more tightly than "+", so the folder's path is joined first and then set
        // between the two texts.
        EXPECT_EQ(std::string(reader.systemError.data),
                  "can not make a temporary file in " + dir / "missing/" +
                      ": No such file or directory");
    }
    // A corrupt file is a bad trace, not a failure of the system.
    WriteFile(dir / "bad.scf.gz", Gzip(MakeScf(SmallTrace(), '2', 2)).substr(0, 30));
    TraceReader reader;
    Tervalion::String tracePath((dir / "bad.scf.gz").c_str());
    EXPECT_FALSE(reader.Open(tracePath));
    // Here gunzip starts and then fails on the cut file, so the open is refused with systemError
    // left empty; callers can tell the two kinds of failure apart by its length.
    EXPECT_EQ(reader.systemError.length, 0);
    EXPECT_EQ(std::string(reader.sourcePath.data), dir / "bad.scf.gz");
    EXPECT_EQ(Entries(dir / "tmp"), std::vector<std::string>{});
}

// A stand-in gunzip shows how the tool is called and where its output goes;
// only a normal exit with status 0 makes the trace count.
TEST_F(TraceReaderTest, DecompressorIsCalledWithoutShellAndItsEndDecides)
{
    TempDir tools;
    // The script logs its arguments and the target of its standard output, separated by "|", and
    // copies its third argument to the output. It fails or kills itself only after that copy, so
    // the reader has received the complete trace and nothing but the exit status shows that
    // something went wrong.
    WriteFile(tools / "gunzip",
              "#!/bin/sh\n"
              "out=$(readlink /proc/$$/fd/1)\n"
              "printf '%s|' \"$@\" \"$out\" > \"$GUNZIP_LOG\"\n"
              "cat \"$3\"\n"
              "case \"$GUNZIP_END\" in fail) exit 1;; kill) kill -9 $$;; esac\n"
              "exit 0\n");
    chmod((tools / "gunzip").c_str(), 0755);
    ScopedEnv path("PATH", tools.Path() + ":" + std::getenv("PATH"));
    ScopedEnv log("GUNZIP_LOG", dir / "log");
    const std::string trace = dir / "t;$(touch x).scf.gz";   // never seen by a shell
    WriteFile(trace, MakeScf(SmallTrace(), '2', 2));

    for (const char* end : {"ok", "fail", "kill"}) {
        ScopedEnv how("GUNZIP_END", end);
        TraceReader reader;
        Tervalion::String tracePath(trace.c_str());
        EXPECT_EQ(reader.Open(tracePath), std::string(end) == "ok") << end;
        // A pipe's target ends in a number that differs from run to run, so only the start of the
        // log is compared; rfind with position 0 matches nowhere else.
        const std::string logged = ReadFile(dir / "log");
        // The output goes to the reader through a pipe.
        EXPECT_EQ(logged.rfind("-c|-f|" + trace + "|pipe:", 0), 0u) << logged;
    }
    EXPECT_FALSE(FileExists(dir / "x"));
}

// A process whose standard streams are closed: the temporary file and the
// decompressor's /dev/null take their descriptors, and the decompressor must
// still write into the file.
TEST_F(TraceReaderTest, DecompressionWorksWithStandardStreamsClosed)
{
    WriteFile(dir / "t.scf.gz", Gzip(MakeScf(SmallTrace(), '2', 2)));
    const std::vector<std::vector<int>> cases = {
        {STDOUT_FILENO}, {STDERR_FILENO}, {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}};
    for (const std::vector<int>& closed : cases) {
        // Buffered text is written out while the streams are still open; flushed later, it could
        // end up in whatever file has taken the descriptor.
        std::fflush(stdout);
        std::fflush(stderr);
        // Saved above the standard descriptors, so that closing one does not
        // hand its number to the copy of the next.
        std::vector<int> saved;
        // The close-on-exec flag keeps these copies from being passed on to the decompressor.
        for (int fd : closed) saved.push_back(fcntl(fd, F_DUPFD_CLOEXEC, 10));
        for (int fd : closed) close(fd);
        // The result is kept and checked after the streams are back, since a failure message could
        // not be shown before. The inner block destroys the reader first, so descriptors it may
        // hold in the standard range are released before dup2 fills them again.
        bool opened = false;
        {
            TraceReader reader;
            Tervalion::String path((dir / "t.scf.gz").c_str());
            opened = reader.Open(path);
        }
        for (std::size_t i = 0; i < closed.size(); ++i) {
            dup2(saved[i], closed[i]);
            close(saved[i]);
        }
        EXPECT_TRUE(opened) << closed.size() << " closed, the first " << closed[0];
    }
}

// Counts far above any instrument's are refused before the reader allocates
// for them. The files are sparse: they fit their counts without using disk.
TEST_F(TraceReaderTest, CountsBeyondTheLimitsAreRefusedBeforeReading)
{
    const std::uint32_t maxSamples = TraceReader::kMaxSamples;
    const std::uint32_t maxCalls = TraceReader::kMaxCalls;
    // The samples and calls are written into the header or the directory, whatever data the file
    // really has; read is the expected result of Open. For ABIF, 0 calls leaves the small trace's
    // five in place.
    struct Case {
        const char* name;
        bool abif;
        std::uint32_t samples;
        std::uint32_t calls;
        bool read;
    };
    // The limit itself is allowed and one more is refused. The cases about calls use 600 samples,
    // so the number of samples cannot be the reason for refusal.
    const std::vector<Case> cases = {
        {"scf2^28", false, std::uint32_t{1} << 28, 0, false},
        {"scfSamples", false, maxSamples + 1, 0, false},
        {"scfAtLimit", false, maxSamples, 0, true},
        {"scfCalls", false, 600, maxCalls + 1, false},
        {"abifSamples", true, maxSamples + 1, 0, false},
        {"abifCalls", true, 600, maxCalls + 1, false},
    };
    for (const Case& c : cases) {
        std::string bytes;
        std::uint64_t size = 0;
        if (c.abif) {
            std::vector<AbifEntry> entries = AbifEntries(SmallTrace(), "ACGT");
            for (int k = 9; k <= 12; ++k) FindEntry(entries, "DATA", k)->elements = c.samples;
            if (c.calls > 0) {
                for (const char* name : {"PBAS", "PCON", "PLOC"})
                    FindEntry(entries, name, 1)->elements = c.calls;
            }
            bytes = MakeAbif(entries, false);
            // Four channels of two-byte samples, plus 4 bytes a call: one each for PBAS and PCON
            // and two for PLOC. With the original bytes added, a block still fits when it runs on
            // from its old offset, so the file's size gives no ground for refusal.
            size = 4 * 2 * std::uint64_t{c.samples} + 4 * std::uint64_t{c.calls} + bytes.size();
        } else {
            bytes = MakeScf(SmallTrace(), '2', 1);
            Set32(bytes, 4, c.samples);
            Set32(bytes, kScfBases, c.calls);
            // Samples from 128, bases behind them, comments at the start.
            const std::uint64_t bases = 128 + 4 * std::uint64_t{c.samples};
            // One-byte samples take 4 bytes a point, so the call records start at 128 + 4 x
            // samples; each takes 12 bytes, which gives the size below.
            Set32(bytes, 24, static_cast<std::uint32_t>(bases));
            Set32(bytes, 32, 0);
            size = bases + 12 * std::uint64_t{c.calls};
        }
        WriteFile(dir / c.name, bytes);
        // Stretches the file without writing data; the added part reads as zeros.
        ASSERT_EQ(truncate((dir / c.name).c_str(), static_cast<off_t>(size)), 0) << c.name;
        TraceReader reader;
        Tervalion::String path((dir / c.name).c_str());
        EXPECT_EQ(reader.Open(path), c.read) << c.name;
        std::remove((dir / c.name).c_str());
    }
}

// A decompressed file longer than any trace is cut short: the decompressor is
// stopped and the trace refused, long before it could fill the disk.
TEST_F(TraceReaderTest, DecompressionStopsBeyondTheLargestTrace)
{
    TempDir tools;
    // The script ignores its arguments and writes zeros without end. With exec, cat takes over the
    // shell's process, so stopping the child stops the writing too.
    WriteFile(tools / "gunzip", "#!/bin/sh\nexec cat /dev/zero\n");
    chmod((tools / "gunzip").c_str(), 0755);
    ScopedEnv path("PATH", tools.Path() + ":" + std::getenv("PATH"));
    TraceReader reader;
    EXPECT_FALSE(Open("bomb.scf.gz", "compressed", reader));
    // Output that is too long counts as a bad trace, not as a failure of the system. The fixture's
    // destructor then checks that the partial copy is gone.
    EXPECT_EQ(reader.systemError.length, 0);
}

// A .gz name that holds plain bytes is passed through unchanged by gunzip -f.
TEST_F(TraceReaderTest, UncompressedBytesBehindGzNameAreRead)
{
    TraceReader reader;
    ASSERT_TRUE(Open("plain.scf.gz", MakeScf(SmallTrace(), '2', 2), reader));
    ExpectTrace(reader, SmallTrace());
}

}  // namespace
