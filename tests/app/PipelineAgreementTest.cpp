// The streaming pipeline (-lomem on) and the in-memory one (-lomem off) on
// mutated copies of the bundled example (examples/dmel after corvane
// -nostrip): each mutation changes a few values of the ACE, PHD and .poly
// files the way damaged or odd input does (a read moved, its orientation
// flipped, a base, quality, peak or amplitude changed, a line deleted), and
// both pipelines must then report the same, contig block for contig block.
//
// The pipelines differ by design in a few respects, which the comparison
// keeps clear of:
// - An 'N' of the ACE consensus is rebuilt from the reads' calls by the
//   streaming pipeline only (the second test shows it), so the example's
//   consensus gets letters for its 'N's first, and mutations never write one.
// - The reads are loaded in start order by one and in list order by the
//   other, so their warnings come in another order (they are compared as a
//   set) and, where a read's error ends the run, other reads may or may not
//   have been loaded and warned about by then (only the errors are compared).
// - The reads are offered to the columns in these orders too, which changes
//   the sums of the reads of one sample on one strand; -source 1 16 makes
//   each specimen's forward and reverse read a sample, one read per strand.
// - With -indel the streaming pipeline scans the reads after the genotype
//   calls, the other before; -ms takes its repeats from the ACE consensus in
//   one and from the rebuilt one in the other. Neither is used here.
//
// TERVALION_MUTATIONS sets the number of mutated inputs (default 150) and
// TERVALION_MUTATION_FLAGS adds flags to both runs; each disagreement is
// printed with its mutations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../config/ConfigTesting.h"
#include "AceFileReader.h"
#include "ExampleProject.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "NormalOutFile.h"
#include "ParseError.h"
#include "StringPredicate.h"
#include "TestSupport.h"

using TestSupport::ReadFile;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// SplitMix64: the same seed gives the same mutations on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<std::size_t>(high - low + 1))); }

private:
    std::uint64_t state;
};

// The project's texts by path inside the project folder.
using Files = std::map<std::string, std::string>;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// Line i of lines becomes words (deleted when there are none) and text the
// lines; returns what changed.
std::string Rewrite(std::string& text, std::vector<std::string>& lines, std::size_t i,
                    const std::vector<std::string>& words)
{
    const std::string change = "line " + std::to_string(i + 1) + " " + lines[i] + " -> " +
                               (words.empty() ? std::string("deleted") : Joined(words));
    if (words.empty())
        lines.erase(lines.begin() + static_cast<long>(i));
    else
        lines[i] = Joined(words);
    text = JoinLines(lines);
    return change;
}

const char* const letters = "ACGTN*";

// One change of the ACE file's text, described.
std::string MutateAce(std::string& text, Random& random)
{
    std::vector<std::string> ace = SplitLines(text);
    std::vector<std::size_t> afLines;
    std::vector<std::size_t> qaLines;
    std::vector<std::size_t> baseLines;         // lines of the reads' RD blocks
    std::vector<std::size_t> consensusLines;    // lines of the consensus
    bool inRead = false;
    bool inConsensus = false;
    for (std::size_t i = 0; i < ace.size(); ++i) {
        if (ace[i].rfind("AF ", 0) == 0)
            afLines.push_back(i);
        if (ace[i].rfind("QA ", 0) == 0)
            qaLines.push_back(i);
        if (ace[i].rfind("RD ", 0) == 0 || ace[i].rfind("CO ", 0) == 0) {
            inRead = ace[i][0] == 'R';
            inConsensus = !inRead;
        } else if (ace[i].empty()) {
            inRead = inConsensus = false;
        } else if (inRead) {
            baseLines.push_back(i);
        } else if (inConsensus) {
            consensusLines.push_back(i);
        }
    }
    std::string change;
    switch (random.Below(5)) {
    case 0: {   // a read moved, also partly or wholly past either end of the contig
        std::string& line = ace[afLines[random.Below(afLines.size())]];
        std::vector<std::string> words = Words(line);
        const int shifts[] = {random.Between(-20, 20), random.Between(-800, 800), -720, 740, 760};
        words[3] = std::to_string(std::stoi(words[3]) + shifts[random.Below(5)]);
        line = Joined(words);
        change = "AF line: " + line;
        break;
    }
    case 1: {   // a read's orientation flipped
        std::string& line = ace[afLines[random.Below(afLines.size())]];
        std::vector<std::string> words = Words(line);
        words[2] = words[2] == "U" ? "C" : "U";
        line = Joined(words);
        change = "AF line: " + line;
        break;
    }
    case 2: {   // a read's quality or alignment clip changed
        std::string& line = ace[qaLines[random.Below(qaLines.size())]];
        std::vector<std::string> words = Words(line);
        words[1 + random.Below(4)] = std::to_string(random.Between(-5, 760));
        line = Joined(words);
        change = "QA line: " + line;
        break;
    }
    default: {  // a base of a read (a pad among them) or a letter of the consensus (no 'N') changed
        const bool read = random.Below(2) == 0;
        const std::vector<std::size_t>& lines = read ? baseLines : consensusLines;
        const std::size_t i = lines[random.Below(lines.size())];
        const std::size_t at = random.Below(ace[i].size());
        ace[i][at] = read ? letters[random.Below(6)] : "ACGT*"[random.Below(5)];
        change = "ACE line " + std::to_string(i + 1) + " column " + std::to_string(at + 1) + ": " + ace[i][at];
        break;
    }
    }
    text = JoinLines(ace);
    return change;
}

// One change of a PHD file's text: a DNA line's letter, quality or peak
// changed, or the line deleted.
std::string MutatePhd(std::string& text, Random& random)
{
    std::vector<std::string> lines = SplitLines(text);
    std::size_t first = 0;
    while (first < lines.size() && lines[first] != "BEGIN_DNA")
        ++first;
    std::size_t last = first;
    while (last < lines.size() && lines[last] != "END_DNA")
        ++last;
    const std::size_t i = first + 1 + random.Below(last - first - 1);
    std::vector<std::string> words = Words(lines[i]);
    switch (random.Below(4)) {
    case 0: words[0] = std::string(1, letters[random.Below(5)]); break;
    case 1: words[1] = std::to_string(random.Between(0, 99)); break;
    case 2: words[2] = std::to_string(std::stoi(words[2]) + random.Between(-30, 30)); break;
    default: words.clear(); break;
    }
    return Rewrite(text, lines, i, words);
}

// One change of a .poly file's text: a data line's number or second base
// changed, or the line deleted.
std::string MutatePoly(std::string& text, Random& random)
{
    std::vector<std::string> lines = SplitLines(text);
    const std::size_t i = 1 + random.Below(lines.size() - 1);
    std::vector<std::string> words = Words(lines[i]);
    const std::size_t column = random.Below(13);
    if (column == 12 || words.size() < 12)
        words.clear();
    else if (column == 4)
        words[4] = std::string(1, letters[random.Below(5)]);
    else if (column > 0)
        words[column] = std::to_string(random.Between(-10, 40000));
    return Rewrite(text, lines, i, words);
}

// One mutation of the files, described for the failure message.
std::string Mutate(Files& files, Random& random)
{
    std::vector<std::string> phds;
    std::vector<std::string> polys;
    for (const auto& entry : files) {
        if (entry.first.rfind("phd_dir/", 0) == 0)
            phds.push_back(entry.first);
        if (entry.first.rfind("poly_dir/", 0) == 0)
            polys.push_back(entry.first);
    }
    const std::size_t kind = random.Below(11);
    if (kind < 5)
        return MutateAce(files["edit_dir/dmel.ace"], random);
    const std::vector<std::string>& names = kind < 7 ? phds : polys;
    const std::string& name = names[random.Below(names.size())];
    return name + " " + (kind < 7 ? MutatePhd(files[name], random) : MutatePoly(files[name], random));
}

// What one pipeline made of the project: the contig blocks of the report as
// the driver writes them, the error that ended the run, and the warnings and
// error messages.
struct Outcome {
    std::string report;
    std::string thrown;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

// The outcome of one pipeline on the project in folder; nothing rewritten.
Outcome Analyse(const std::string& folder, bool lowMemory)
{
    ConfigTesting::CaptureErr err;
    Tervalion::Options options = ConfigTesting::StartUpOptions();
    Tervalion::AnalysisRun run;
    run.options = &options;
    const char* extra = std::getenv("TERVALION_MUTATION_FLAGS");
    options.ParseFlags(Tervalion::String("COMMAND LINE "),
                       Tervalion::String(std::string("-source 1 16 -update off ") + (extra != nullptr ? extra : "") +
                                         " -lomem " + (lowMemory ? "on " : "off ")));
    run.currentDir = Tervalion::String((folder + "/").c_str());
    std::ostringstream out;
    Outcome outcome;
    try {
        run.SetUpPaths();
        Tervalion::StringTrue everyRead;
        Tervalion::AceFileReader reader(run.aceFile, &options, &run, &everyRead);
        Tervalion::NormalOutFile writer(&out, &options, &run);
        for (const Tervalion::ContigIndexEntry& entry : reader.ReadContigIndex()) {
            std::unique_ptr<Tervalion::Contig> contig = reader.ReadContig(entry);
            if (contig->empty())
                continue;
            contig->Process(options);
            writer.WriteContig(*contig);
        }
    } catch (int code) {
        outcome.thrown = std::to_string(code);
    } catch (const std::exception& error) {
        outcome.thrown = error.what();
    }
    outcome.report = out.str();
    // Messages that name the pipeline's own steps are not compared.
    for (const std::string& line : SplitLines(err.Text())) {
        if (line.find("ERROR") != std::string::npos)
            outcome.errors.push_back(line);
        else if (line.find("Warning") != std::string::npos)
            outcome.warnings.push_back(line);
    }
    std::sort(outcome.warnings.begin(), outcome.warnings.end());
    if (!outcome.thrown.empty())
        outcome.warnings.clear();
    return outcome;
}

std::string Text(const Outcome& outcome)
{
    std::string text = outcome.report + "thrown: " + outcome.thrown + "\n";
    for (const std::string& line : outcome.errors)
        text += line + "\n";
    for (const std::string& line : outcome.warnings)
        text += line + "\n";
    return text;
}

// The lines in which a and b differ, a few of them.
std::string Differences(const std::string& a, const std::string& b)
{
    const std::vector<std::string> x = SplitLines(a);
    const std::vector<std::string> y = SplitLines(b);
    std::string text;
    int shown = 0;
    for (std::size_t i = 0; i < std::max(x.size(), y.size()) && shown < 8; ++i) {
        const std::string left = i < x.size() ? x[i] : "(none)";
        const std::string right = i < y.size() ? y[i] : "(none)";
        if (left != right) {
            text += "  line " + std::to_string(i + 1) + ": on  " + left + "\n           off " + right + "\n";
            ++shown;
        }
    }
    return text;
}

// The ACE text with every 'N' of its consensus lines made an 'A'.
std::string WithoutConsensusNs(const std::string& ace)
{
    std::vector<std::string> lines = SplitLines(ace);
    bool inConsensus = false;
    for (std::string& line : lines) {
        if (line.rfind("CO ", 0) == 0) {
            inConsensus = true;
        } else if (line.empty()) {
            inConsensus = false;
        } else if (inConsensus) {
            for (char& c : line)
                c = c == 'N' ? 'A' : c;
        }
    }
    return JoinLines(lines);
}

// The example converted once, and a project folder to write mutated copies into.
class PipelineAgreement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TempDir converted;
        const RunResult result = ExampleProject::Convert(converted.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"}) {
            for (const std::string& name : TestSupport::Entries(converted / folder))
                original[std::string(folder) + "/" + name] = ReadFile(converted / (std::string(folder) + "/" + name));
        }
    }
    static void TearDownTestSuite() { original.clear(); }

    void SetUp() override
    {
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"})
            TestSupport::MakeDir(project / folder);
    }

    void Write(const Files& files) const
    {
        for (const auto& entry : files)
            WriteFile(project / entry.first, entry.second);
    }

    static Files original;
    TempDir project;
};

Files PipelineAgreement::original;

TEST_F(PipelineAgreement, BothPipelinesReportAlikeOnMutatedInput)
{
    Files start = original;
    start["edit_dir/dmel.ace"] = WithoutConsensusNs(start["edit_dir/dmel.ace"]);
    const char* count = std::getenv("TERVALION_MUTATIONS");
    const int mutations = count != nullptr ? std::atoi(count) : 150;
    int disagreements = 0;
    for (int seed = 0; seed < mutations; ++seed) {
        Random random(static_cast<std::uint64_t>(seed) + 1);
        Files files = start;
        std::string what;
        const int steps = 1 + static_cast<int>(random.Below(3));
        for (int step = 0; step < steps; ++step)
            what += "    " + Mutate(files, random) + "\n";
        Write(files);
        const std::string streaming = Text(Analyse(project.Path(), true));
        const std::string inMemory = Text(Analyse(project.Path(), false));
        if (streaming != inMemory) {
            ++disagreements;
            ADD_FAILURE() << "mutation " << seed << ":\n" << what << Differences(streaming, inMemory);
        }
    }
    EXPECT_EQ(disagreements, 0) << "of " << mutations;
}

// The difference the pipelines are made with: a read moved to cover the
// 'N' of the ACE consensus at position 736 makes the streaming pipeline
// rebuild it from the read's call and evaluate it (one sample there); the
// in-memory one leaves the 'N' and the position unevaluated.
TEST_F(PipelineAgreement, AnNOfTheAceConsensusIsRebuiltByTheStreamingPipelineOnly)
{
    Files files = original;
    std::string& ace = files["edit_dir/dmel.ace"];
    const std::string line = "AF Dmel_TDWGB669-10_2_R.ab1 C 18";
    ASSERT_NE(ace.find(line), std::string::npos);
    ace.replace(ace.find(line), line.size(), "AF Dmel_TDWGB669-10_2_R.ab1 C 496");
    Write(files);
    const std::vector<std::string> streaming = TestSupport::ReportBlock(Analyse(project.Path(), true).report, "COVERAGE");
    const std::vector<std::string> inMemory = TestSupport::ReportBlock(Analyse(project.Path(), false).report, "COVERAGE");
    EXPECT_NE(std::find(streaming.begin(), streaming.end(), "736       736       1"), streaming.end());
    EXPECT_NE(std::find(inMemory.begin(), inMemory.end(), "736       736       0"), inMemory.end());
}

}  // namespace
