// Real chromatograms from other people's instruments and programs convert as
// an independent reader sees them (its dumps lie beside the traces).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace TestSupport;

namespace {

// Turns a tab-separated dump into rows of fields, without its first line. Two tabs in a row give
// an empty field, so later columns keep their index, which ExpectedDna relies on. Blank lines give
// no row.
std::vector<std::vector<std::string>> TableRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);   // the column names
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        std::string field;
        while (std::getline(words, field, '\t')) fields.push_back(field);
        if (!fields.empty()) rows.push_back(fields);
    }
    return rows;
}

// The DNA lines of a PHD file.
std::vector<std::string> DnaLines(const std::string& phd)
{
    std::vector<std::string> dna;
    std::istringstream lines(phd);
    std::string line;
    // END_DNA is tested before the line is collected, and BEGIN_DNA only while outside a block, so
    // neither marker ends up in the result.
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line == "END_DNA") {
            inside = false;
        } else if (inside) {
            dna.push_back(line);
        } else if (line == "BEGIN_DNA") {
            inside = true;
        }
    }
    return dna;
}

// The DNA lines the dump describes: letter, quality, peak.
std::vector<std::string> ExpectedDna(const std::string& dump, bool scf)
{
    std::vector<std::string> dna;
    for (const std::vector<std::string>& row : TableRows(dump)) {
        if (scf) {
            // index, letter, peak, probabilities of A, C, G, T
            const std::size_t channel = std::string("ACGT").find(row.at(1));
            // The called letter picks its own probability column. The row "7 C 120 3 40 2 1" has C
            // at channel 1, so the quality is column 3 + 1, and the line becomes "C 40 120". A
            // letter outside ACGT has no column and counts as quality 0.
            const std::string quality = channel == std::string::npos ? "0" : row.at(3 + channel);
            dna.push_back(row.at(1) + " " + quality + " " + row.at(2));
        } else {
            // index, letter, quality, peak
            dna.push_back(row.at(1) + " " + row.at(2) + " " + row.at(3));
        }
    }
    return dna;
}

class RealTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared = SharedData();
        // The skip returns from SetUp at once, and the test body does not run, so no test reads
        // from an empty shared path.
        if (shared.empty()) GTEST_SKIP() << "no shared sample data";
        for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir"}) MakeDir(dir / folder);
    }
    void Add(const std::string& file) const
    {
        // Only the folder before the slash is cut: "abif/3100.ab1" becomes "3100.ab1". Traces from
        // both folders land side by side in chromat_dir, so their names must differ, if only by
        // extension.
        const std::string name = file.substr(file.find('/') + 1);
        WriteFile(dir / ("chromat_dir/" + name), ReadFile(shared + "/" + file));
    }
    RunResult Convert() const
    {
        RunOptions options;
        options.workDir = dir.Path();
        // Without -nostrip, 3100.ab1 and 3100.scf would both be the read "3100" and claim the same
        // PHD file.
        return TestSupport::Run(CORVANE_PROGRAM, {"-nostrip"}, options);
    }
    std::string shared;
    TempDir dir;
};

TEST_F(RealTraceTest, CallsQualitiesAndPeaksMatchTheIndependentReader)
{
    const std::vector<std::string> files = {"abif/3100.ab1", "abif/heterozygous.ab1",
                                            "abif/no_smpl1.ab1", "scf/3100.scf"};
    for (const std::string& file : files) Add(file);
    const RunResult result = Convert();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
    for (const std::string& file : files) {
        const std::string read = file.substr(file.find('/') + 1);
        // The folder prefix decides how the dump's columns are read, since the SCF dumps hold four
        // probabilities where the others hold one quality.
        const std::vector<std::string> expected =
            ExpectedDna(ReadFile(shared + "/" + file + ".calls.tsv"), file.rfind("scf/", 0) == 0);
        const std::string phd = ReadFile(dir / ("phd_dir/" + read + ".phd.1"));
        // An empty dump would equal a PHD file without DNA lines and let the comparison below pass
        // on nothing.
        ASSERT_FALSE(expected.empty()) << file;
        EXPECT_EQ(DnaLines(phd), expected) << file;
        EXPECT_EQ(phd.rfind("BEGIN_SEQUENCE " + read + "\n", 0), 0u) << file;
    }
}

TEST_F(RealTraceTest, TracesWithoutQualitiesAndNonTracesAreSkipped)
{
    for (const char* file : {"abif/310.ab1", "scf/heterozygous.scf", "scf/homozygous.scf",
                             "abif/fake.ab1"}) {
        Add(file);
    }
    const RunResult result = Convert();
    // Skipped and invalid traces do not count as a failed run, even when not one trace converts.
    EXPECT_EQ(result.status, 0);
    const std::string chromat = dir / "chromat_dir/";
    EXPECT_EQ(result.out, "Warning: missing quality values in trace file " + chromat +
                              "310.ab1 - skipping.\n"
                              "Warning: missing quality values in trace file " + chromat +
                              "heterozygous.scf - skipping.\n"
                              "Warning: missing quality values in trace file " + chromat +
                              "homozygous.scf - skipping.\n");
    EXPECT_NE(result.err.find("ERROR: invalid trace file " + chromat + "fake.ab1 - skipping.\n"),
              std::string::npos)
        << result.err;
    // The read keeps its extension under -nostrip, so this is the name a PHD file for 310.ab1
    // would have had.
    EXPECT_FALSE(FileExists(dir / "phd_dir/310.ab1.phd.1"));
}

}  // namespace
