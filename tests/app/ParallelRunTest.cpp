// tervalion on all the processors the test may use against tervalion bound
// to one processor, where it starts no thread: on a project of contigs of
// fewer and of more than 200 reads, the two runs write the same report,
// navigation files, ACE and PHD files, the same messages in the same order
// and end with the same status, whatever the settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlantedProjects.h"
#include "ProjectGenerator.h"
#include "RunTesting.h"
#include "TestSupport.h"

namespace {

using TestSupport::ContigSpec;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;
using TestSupport::RunResult;

// Contigs of 60, 202, 200, 6 (one read without its PHD file), 4 (none of
// them chosen by "-group ^S"), 300 and 80 reads (over a consensus so long
// that the analysis lets its first reads go before it loads the last),
// with heterozygous sites, and foreign CT blocks after the last contig.
ProjectSpec MixedProject()
{
    const TestSupport::TraceModel model = ProjectGenerator::ConverterTraces();
    ProjectGenerator generator(31);
    ProjectSpec project;
    const struct {
        const char* name;
        int samples;
        int length;     // of the consensus; the reads are 200 bases long
    } contigs[] = {{"plate", 30, 260},  {"wide", 101, 260}, {"edge", 100, 260},
                   {"lone", 3, 260},    {"none", 2, 260},   {"tail", 150, 260},
                   {"long", 40, 1400}};
    for (const auto& c : contigs) {
        ContigSpec contig = generator.SampleContig(c.name, c.length, c.samples, 200, model);
        // Every seventh sample heterozygous at a column of its stretch.
        for (std::size_t r = 0; r + 1 < contig.reads.size(); r += 14) {
            TestSupport::ReadSpec& read = contig.reads[r];
            const int column = read.afStart + 20 + static_cast<int>(r % 40);
            const char allele = TestSupport::OtherThan(contig.consensus[column - 1], 'G');
            ProjectGenerator::PlantHeterozygote(read, column, allele, model);
            ProjectGenerator::PlantHeterozygote(contig.reads[r + 1], column, allele, model);
        }
        // A site of five heterozygous samples where "long" begins, so that
        // the reads it lets go first have tags for their PHD files.
        if (std::string(c.name) == "long") {
            const char allele = TestSupport::OtherThan(contig.consensus[159], 'T');
            for (std::size_t r = 0; r < 10; ++r)
                ProjectGenerator::PlantHeterozygote(contig.reads[r], 160, allele, model);
        }
        // Each read's files its own: the contig's name after the sample's.
        for (TestSupport::ReadSpec& read : contig.reads) {
            read.name += std::string(".") + c.name;
            if (std::string(c.name) == "none")
                read.name = "x" + read.name;
        }
        if (std::string(c.name) == "lone")
            contig.reads[2].writePhd = false;
        project.contigs.push_back(contig);
    }
    for (const char* name : {"edge", "plate", "tail", "other"}) {
        TestSupport::ConsensusTag tag;
        tag.contig = name;
        tag.type = "comment";
        tag.start = 5;
        tag.end = 9;
        tag.comment = {"from an editor"};
        project.trailingTags.push_back(tag);
    }
    return project;
}

// The project's folder as written once, and fresh copies of it to run in.
class Pristine {
public:
    explicit Pristine(const ProjectSpec& spec) { ProjectGenerator::Write(spec, dir.Path()); }
    void CopyTo(const std::string& folder) const
    {
        for (const char* name : {"edit_dir", "phd_dir", "poly_dir"})
            TestSupport::CopyFolder(dir / name, folder + "/" + name);
    }

private:
    TestSupport::TempDir dir;
};

// Changes the files of a project copied to a folder.
using Change = std::function<void(const std::string& folder)>;

// What a run writes: standard output and error, status, and every file of
// the project's edit_dir/ and phd_dir/ afterwards.
std::map<std::string, std::string> RunOn(const Pristine& project, const Change& change,
                                         const std::vector<std::string>& args)
{
    TestSupport::TempDir dir;
    project.CopyTo(dir.Path());
    if (change)
        change(dir.Path());
    TestSupport::RunOptions options;
    options.workDir = dir.Path();
    const RunResult result = TestSupport::Run(TERVALION_PROGRAM, args, options);
    std::map<std::string, std::string> outputs{
        {"status", std::to_string(result.status)}, {"out", result.out}, {"err", result.err}};
    for (const char* folder : {"edit_dir", "phd_dir"}) {
        for (const std::string& name : TestSupport::Entries(dir / folder))
            outputs[std::string(folder) + "/" + name] = TestSupport::ReadFile(dir / folder + "/" + name);
    }
    // Both runs work in folders of the same length; only their names differ.
    for (auto& entry : outputs) {
        std::string text;
        const std::string& from = entry.second;
        for (std::size_t start = 0; start < from.size();) {
            const std::size_t end = std::min(from.find('\n', start), from.size());
            std::string line = from.substr(start, end - start);
            for (std::size_t at = line.find(dir.Path()); at != std::string::npos; at = line.find(dir.Path(), at))
                line.replace(at, dir.Path().size(), "PROJECT");
            text += RunTesting::WithoutTime(line) + from.substr(end, 1);
            start = end + 1;
        }
        entry.second = text;
    }
    return outputs;
}

// Cuts the fifth line of the read's .poly file after its eighth word.
void TruncatePolyLine(const std::string& folder, const std::string& read)
{
    const std::string path = folder + "/poly_dir/" + read + ".poly";
    std::string text = TestSupport::ReadFile(path);
    std::size_t line = 0;
    for (int i = 0; i < 5; ++i)
        line = text.find('\n', line) + 1;
    std::size_t cut = line;
    for (int word = 0; word < 8; ++word)
        cut = text.find(' ', cut) + 1;
    text.erase(cut - 1, text.find('\n', cut) - cut + 1);
    TestSupport::WriteFile(path, text);
}

// Both runs as RunOn gives them; the parallel one's outputs go to outputs
// unless it is null.
void ExpectSameRuns(const Pristine& project, const Change& change, const std::vector<std::string>& args,
                    int status, std::map<std::string, std::string>* outputs = nullptr)
{
    std::string flags;
    for (const std::string& arg : args)
        flags += arg + " ";
    SCOPED_TRACE(flags);
    const std::map<std::string, std::string> parallel = RunOn(project, change, args);
    std::map<std::string, std::string> serial;
    {
        TestSupport::BoundToProcessors one(1);
        ASSERT_TRUE(one.bound);
        serial = RunOn(project, change, args);
    }
    EXPECT_EQ(parallel.at("status"), std::to_string(status)) << parallel.at("err");
    if (outputs != nullptr)
        *outputs = parallel;
    ASSERT_EQ(parallel.size(), serial.size());
    for (const auto& entry : serial)
        EXPECT_EQ(parallel.at(entry.first), entry.second) << entry.first;
}

TEST(ParallelRunTest, AParallelRunWritesWhatARunOnOneProcessorWrites)
{
    const Pristine project(MixedProject());
    const std::vector<std::string> group = {"-group", "^S", "-source", "1", "3"};
    const std::vector<std::vector<std::string>> settings = {
        {"-output", "-nav", "-inav"},
        {"-update", "off", "-nav"},
        {"-lomem", "off", "-xml", "-output"},
        {"-update", "off", "-lomem", "off"},
        {"-v", "3", "-update", "off", "-output"},
    };
    for (const std::vector<std::string>& setting : settings) {
        std::vector<std::string> args = group;
        args.insert(args.end(), setting.begin(), setting.end());
        ExpectSameRuns(project, nullptr, args, 0);
    }
}

TEST(ParallelRunTest, PhdFilesRewrittenForContigsOfFewReadsAreRewrittenAsOnOneProcessor)
{
    // Contigs of up to 200 reads only ("wide" and "tail" go). The last read
    // of "lone" names the PHD file of a read of "plate", which the run
    // rewrites first: blank lines there become one, and the line of a tag
    // that draws a warning moves up. A read of "edge" names the file of the
    // read before it.
    ProjectSpec spec = MixedProject();
    spec.contigs.erase(spec.contigs.begin() + 5);
    spec.contigs.erase(spec.contigs.begin() + 1);
    TestSupport::ReadSpec& shared = spec.contigs[0].reads[3];
    TestSupport::PhdTag outside;
    outside.type = "comment";
    outside.start = outside.end = 5000;
    shared.phdTags.push_back(outside);
    ContigSpec& lone = spec.contigs[2];
    lone.reads.back().phdFile = shared.PhdFileName();
    lone.reads.back().writePhd = false;
    ContigSpec& edge = spec.contigs[1];
    edge.reads[11].phdFile = edge.reads[10].PhdFileName();
    edge.reads[11].writePhd = false;
    const Pristine project(spec);
    const std::string file = shared.PhdFileName();
    const Change blankLines = [&file](const std::string& folder) {
        const std::string path = folder + "/phd_dir/" + file;
        std::string text = TestSupport::ReadFile(path);
        text.insert(text.find("BEGIN_TAG"), "\n\n");
        TestSupport::WriteFile(path, text);
    };
    for (const std::vector<std::string>& setting :
         {std::vector<std::string>{"-output", "-nav"}, std::vector<std::string>{"-keep", "-xml"},
          std::vector<std::string>{"-v", "2", "-output"}}) {
        std::vector<std::string> args = {"-group", "^S"};
        args.insert(args.end(), setting.begin(), setting.end());
        ExpectSameRuns(project, blankLines, args, 0);
    }
    // A run that fails at the last read of "long" has rewritten the files
    // of the reads let go before.
    const std::string late = spec.contigs.back().reads.back().name;
    const Change failing = [&blankLines, &late](const std::string& folder) {
        blankLines(folder);
        TruncatePolyLine(folder, late);
    };
    ExpectSameRuns(project, failing, {"-group", "^S", "-output"}, 1);
}

TEST(ParallelRunTest, ARunThatFailsInALaterContigFailsAlikeAtTheSamePlace)
{
    // A .poly line of a read of the small contig after the first large one
    // lacks its amplitudes; the contigs after it are worked on, but never
    // reported.
    const ProjectSpec spec = MixedProject();
    const Pristine project(spec);
    const std::string read = spec.contigs[2].reads[40].name;
    const Change truncateLine = [&read](const std::string& folder) { TruncatePolyLine(folder, read); };
    for (const std::vector<std::string>& setting :
         {std::vector<std::string>{"-update", "off", "-output"}, std::vector<std::string>{"-lomem", "off"},
          std::vector<std::string>{"-nav"}}) {
        std::vector<std::string> args = {"-group", "^S"};
        args.insert(args.end(), setting.begin(), setting.end());
        ExpectSameRuns(project, truncateLine, args, 1);
    }

    // The same read's .poly file is there but cannot be opened (a link
    // through a file): the run ends at that read, in its place among the
    // messages, with the files the contigs before it had rewritten named last.
    const Change unopenable = [&read](const std::string& folder) {
        const std::string poly = folder + "/poly_dir/" + read + ".poly";
        unlink(poly.c_str());
        ASSERT_EQ(symlink((folder + "/phd_dir/" + read + ".phd.1/x").c_str(), poly.c_str()), 0);
    };
    for (const std::vector<std::string>& setting :
         {std::vector<std::string>{"-nav"}, std::vector<std::string>{"-lomem", "off", "-output"},
          std::vector<std::string>{"-update", "off"}}) {
        std::vector<std::string> args = {"-group", "^S"};
        args.insert(args.end(), setting.begin(), setting.end());
        std::map<std::string, std::string> outputs;
        ExpectSameRuns(project, unopenable, args, 1, &outputs);
        const std::string& err = outputs["err"];
        EXPECT_NE(err.find("ERROR: can not open the .poly file PROJECT/poly_dir/" + read +
                           ".poly: Not a directory\n\n\nTERVALION is terminating.\n\n"),
                  std::string::npos)
            << err;
        // The streaming pipeline rewrites the files of the first contigs.
        const bool rewrote = setting.front() == "-nav";
        EXPECT_EQ(err.find("\nRewritten before the failure: ") != std::string::npos, rewrote) << err;
        // The contigs before it are reported (on standard output without
        // -output), the failing one is not.
        EXPECT_EQ(outputs["out"].find("BEGIN_CONTIG\nwide") != std::string::npos, setting.front() != "-lomem");
        EXPECT_EQ(outputs["out"].find("BEGIN_CONTIG\nedge"), std::string::npos);
    }
}

}  // namespace
