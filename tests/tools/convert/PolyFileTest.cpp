// The .poly files that the converter writes, checked through the program.
#include "TestSupport.h"
#include "TraceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace TestSupport;

namespace {

// An SCF 2.00 file with 16-bit samples of the channels and calls given.
std::string MakeScf(const std::vector<std::vector<std::uint16_t>>& channels,
                    const std::string& letters, const std::vector<std::uint32_t>& peaks) {
    TraceFixtures::Trace trace;
    for (int k = 0; k < 4; ++k) {
        trace.channels[k] = channels[k];
    }
    trace.letters = letters;
    trace.qualities.assign(letters.size(), 30);
    trace.peaks = peaks;
    trace.callMethod = "hand";
    return TraceFixtures::MakeScf(trace, '2', 2);
}

// A project folder with the three folders the converter uses.
struct Project {
    Project() {
        MakeDir(dir / "chromat_dir");
        MakeDir(dir / "phd_dir");
        MakeDir(dir / "poly_dir");
    }
    std::string Chromat(const std::string& name) const { return dir / ("chromat_dir/" + name); }
    std::string Phd(const std::string& read) const { return dir / ("phd_dir/" + read + ".phd.1"); }
    std::string Poly(const std::string& read) const { return dir / ("poly_dir/" + read + ".poly"); }
    RunResult Convert(const std::vector<std::string>& args = {}) const {
        RunOptions options;
        options.workDir = dir.Path();
        return Run(CORVANE_PROGRAM, args, options);
    }
    TempDir dir;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::vector<std::uint16_t>> HandTrace() {
    std::vector<std::vector<std::uint16_t>> channels(4, std::vector<std::uint16_t>(3000, 0));
    channels[0][1999] = 16320;
    channels[0][2000] = 32640;
    channels[0][2001] = 16320;
    return channels;
}

TEST(PolyFileTest, HandComputedTraceGivesItsLineExactly) {
    Project project;
    WriteFile(project.Chromat("peak.scf"), MakeScf(HandTrace(), "A", {2000}));
    const RunResult result = project.Convert();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(project.Poly("peak")),
              "peak 1 1 1 1 1\n"
              "A 2000 520200 0 N 0 0 0 65280 0 0 0\n");
    EXPECT_EQ(TestSupport::Entries(project.dir / "poly_dir"), std::vector<std::string>{"peak.poly"});
}

// Three calls that show the twelve fields: a second base with its position
// and area, the fallback of the called channel, and a call that is no base.
TEST(PolyFileTest, FieldsOfSecondBaseFallbackAndOtherLetters) {
    std::vector<std::vector<std::uint16_t>> channels(4, std::vector<std::uint16_t>(1000, 0));
    channels[0][199] = 16320;   // A peak at 200 (scaled to 65280)
    channels[0][200] = 32640;
    channels[0][201] = 16320;
    channels[2][202] = 8000;    // G beside it: the second base
    for (int i = 350; i <= 650; ++i) {
        channels[1][i] = 7;     // C flat over the stretch of the call 'C': no peak
    }
    channels[3][801] = 100;     // T under a call 'n'
    Project project;
    WriteFile(project.Chromat("three.scf"),
              MakeScf(channels, "ACn", {200, 501, 800}));
    const RunResult result = project.Convert();
    ASSERT_EQ(result.status, 0) << result.err;
    // A trace of 1000 samples is too short to equalise: every area is 0.
    EXPECT_EQ(ReadFile(project.Poly("three")),
              "three 1 1 1 1 1\n"
              "A 200 0 0 G 202 0 0 65280 0 16000 0\n"
              "C 501 0 0 N 0 0 0 0 14 0 0\n"
              "n 800 0 0 N 0 0 0 0 0 0 200\n");
}

TEST(PolyFileTest, OverwriteRewritesThePolyFile) {
    Project project;
    WriteFile(project.Chromat("peak.scf"), MakeScf(HandTrace(), "A", {2000}));
    WriteFile(project.Poly("peak"), "stale\n");
    ASSERT_EQ(project.Convert({"-o"}).status, 0);
    EXPECT_EQ(ReadFile(project.Poly("peak")),
              "peak 1 1 1 1 1\n"
              "A 2000 520200 0 N 0 0 0 65280 0 0 0\n");
}

// A .poly file that cannot be written: the message, no half-written outputs
// of that trace, the next trace still converted, and status 1.
TEST(PolyFileTest, UnwritablePolyFileIsReportedAndTheRunGoesOn) {
    Project project;
    WriteFile(project.Chromat("bad.scf"), MakeScf(HandTrace(), "A", {2000}));
    WriteFile(project.Chromat("good.scf"), MakeScf(HandTrace(), "A", {2000}));
    MakeDir(project.Poly("bad"));   // a folder where the file should go
    const RunResult result = project.Convert();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("ERROR: can not write file " + project.Poly("bad") + ": Is a directory\n"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(FileExists(project.Phd("bad")));
    EXPECT_TRUE(FileExists(project.Phd("good")));
    EXPECT_EQ(ReadFile(project.Poly("good")),
              "good 1 1 1 1 1\n"
              "A 2000 520200 0 N 0 0 0 65280 0 0 0\n");
    EXPECT_EQ(TestSupport::Entries(project.dir / "poly_dir"),
              (std::vector<std::string>{"bad.poly", "good.poly"}));
    EXPECT_EQ(TestSupport::Entries(project.dir / "phd_dir"), std::vector<std::string>{"good.phd.1"});
}

// Under -o, a .poly file that fails while it is written leaves both earlier
// outputs of the trace as they were: the new PHD file replaces the old one only
// once the new .poly file is complete. A file size limit that the PHD text
// stays below and the longer .poly text passes makes the write fail.
TEST(PolyFileTest, FailedPolyWriteKeepsTheEarlierOutputs) {
    Project project;
    const std::string letters(100, 'A');
    std::vector<std::uint32_t> peaks;
    for (std::uint32_t b = 0; b < letters.size(); ++b) {
        peaks.push_back(100 + 20 * b);
    }
    WriteFile(project.Chromat("big.scf"), MakeScf(HandTrace(), letters, peaks));
    WriteFile(project.Phd("big"), "old phd\n");
    WriteFile(project.Poly("big"), "old poly\n");

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = 2500;
    // corvane ignores SIGXFSZ: the limit fails the write instead of ending
    // the run in the middle of the file (status 153) with its temporary file.
    ASSERT_EQ(signal(SIGXFSZ, SIG_DFL), SIG_DFL);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const RunResult result = project.Convert({"-o"});
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find("ERROR: can not write file " + project.Phd("big")),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("ERROR: can not write file " + project.Poly("big") + ": File too large\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(project.Phd("big")), "old phd\n");
    EXPECT_EQ(ReadFile(project.Poly("big")), "old poly\n");
    EXPECT_EQ(TestSupport::Entries(project.dir / "poly_dir"), std::vector<std::string>{"big.poly"});
    EXPECT_EQ(TestSupport::Entries(project.dir / "phd_dir"), std::vector<std::string>{"big.phd.1"});
}

// Under -o, a .poly file that cannot be put in place (a folder at its name)
// leaves the old PHD file as it was: it is kept until the .poly file stands.
TEST(PolyFileTest, PolyFileThatCannotBePutInPlaceKeepsTheOldPhdFile) {
    Project project;
    WriteFile(project.Chromat("old.scf"), MakeScf(HandTrace(), "A", {2000}));
    WriteFile(project.Chromat("new.scf"), MakeScf(HandTrace(), "A", {2000}));
    WriteFile(project.Phd("old"), "old phd\n");
    MakeDir(project.Poly("old"));
    MakeDir(project.Poly("new"));
    const RunResult result = project.Convert({"-o"});
    EXPECT_EQ(result.status, 1);
    for (const char* read : {"new", "old"}) {
        EXPECT_NE(result.err.find("ERROR: can not write file " + project.Poly(read) + ": Is a directory\n"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_EQ(ReadFile(project.Phd("old")), "old phd\n");
    EXPECT_EQ(TestSupport::Entries(project.dir / "phd_dir"), std::vector<std::string>{"old.phd.1"});
    EXPECT_EQ(TestSupport::Entries(project.dir / "poly_dir"),
              (std::vector<std::string>{"new.poly", "old.poly"}));
}

// A PHD file that cannot be written: the trace gets no .poly file either.
TEST(PolyFileTest, NoPolyFileAfterAFailedPhdFile) {
    Project project;
    WriteFile(project.Chromat("bad.scf"), MakeScf(HandTrace(), "A", {2000}));
    MakeDir(project.Phd("bad"));
    const RunResult result = project.Convert({"-o"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("ERROR: can not write file " + project.Phd("bad") + ": Is a directory\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("ERROR: can not write file " + project.Poly("bad")),
              std::string::npos);
    EXPECT_TRUE(TestSupport::Entries(project.dir / "poly_dir").empty());
}

// Every real trace that converts gets a .poly file that matches its PHD file
// call for call.
TEST(PolyFileTest, RealTracesGetPolyFilesMatchingTheirPhdFiles) {
    const std::string shared = SharedData();
    if (shared.empty()) {
        GTEST_SKIP() << "no shared sample data";
    }
    Project project;
    for (const char* folder : {"abif", "scf", "projects/dmel/chromat_dir"}) {
        for (const std::string& name : TestSupport::Entries(shared + "/" + folder)) {
            if (name.find(".tsv") == std::string::npos) {
                WriteFile(project.Chromat(name), ReadFile(shared + "/" + folder + "/" + name));
            }
        }
    }
    const RunResult result = project.Convert({"-nostrip"});
    ASSERT_EQ(result.status, 0) << result.err;

    std::vector<std::string> converted;
    for (const std::string& phdName : TestSupport::Entries(project.dir / "phd_dir")) {
        const std::string read = phdName.substr(0, phdName.size() - std::string(".phd.1").size());
        converted.push_back(read + ".poly");
        std::vector<std::vector<std::string>> dna;
        bool inDna = false;
        for (const std::string& line : Lines(ReadFile(project.Phd(read)))) {
            if (line == "END_DNA") {
                inDna = false;
            } else if (inDna) {
                dna.push_back(Words(line));
            } else if (line == "BEGIN_DNA") {
                inDna = true;
            }
        }
        const std::string poly = ReadFile(project.Poly(read));
        ASSERT_FALSE(poly.empty()) << read;
        EXPECT_EQ(poly.back(), '\n') << read;
        const std::vector<std::string> lines = Lines(poly);
        ASSERT_EQ(lines.size(), dna.size() + 1) << read;
        EXPECT_EQ(lines[0], read + " 1 1 1 1 1");
        for (std::size_t b = 0; b < dna.size(); ++b) {
            const std::vector<std::string> fields = Words(lines[b + 1]);
            ASSERT_EQ(fields.size(), 12u) << read << " line " << b + 2;
            EXPECT_EQ(fields[0], dna[b][0]) << read << " line " << b + 2;
            EXPECT_EQ(fields[1], dna[b][2]) << read << " line " << b + 2;
            for (std::size_t f : {2, 5, 6, 8, 9, 10, 11}) {
                EXPECT_EQ(fields[f].find_first_not_of("0123456789"), std::string::npos)
                    << read << " line " << b + 2 << ": " << lines[b + 1];
            }
            EXPECT_NE(std::string("ACGTN").find(fields[4]), std::string::npos);
        }
    }
    // The independent reader's calls convert for these traces.
    for (const std::string read : {"3100.ab1", "heterozygous.ab1", "3100.scf"}) {
        EXPECT_NE(std::find(converted.begin(), converted.end(), read + ".poly"), converted.end())
            << read;
    }
    EXPECT_EQ(TestSupport::Entries(project.dir / "poly_dir"), converted);
}

}  // namespace
