// Read files that are there but cannot be opened, as a user meets them: too
// many open files, a project whose paths grow past the longest path the
// system takes. Only a file that is not there lets a run go on without its
// read; any other failure ends the run with the file and the system's
// reason, and never passes off changed results as a good run.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include <stdio.h>

#include "PlantedProjects.h"
#include "ProjectGenerator.h"
#include "RunTesting.h"
#include "TestSupport.h"

using RunTesting::Project;
using RunTesting::WithoutTimes;
using TestSupport::ContigSpec;
using TestSupport::PlantedSnps;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;
using TestSupport::RunOptions;
using TestSupport::RunResult;

namespace {

using Files = std::map<std::string, std::string>;

// The sanitizers' run-time opens files of its own (a pipe to probe memory in
// each new type check), so under a limit of open files it fails where the
// program would not.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Twelve contigs of four samples (two reads each), each with a heterozygous
// site in one sample: more contigs than there are contig workers, each
// holding the ACE file open besides the file it reads.
ProjectSpec ManyContigs()
{
    const TestSupport::TraceModel model = ProjectGenerator::ConverterTraces();
    ProjectGenerator generator(5);
    ProjectSpec project;
    for (int c = 1; c <= 12; ++c) {
        const std::string name = "c" + std::to_string(c);
        ContigSpec contig = generator.SampleContig(name, 200, 4, 200, model);
        const int column = 80 + c;
        const char allele = TestSupport::OtherThan(contig.consensus[column - 1], 'G');
        for (int r : {2, 3})
            ProjectGenerator::PlantHeterozygote(contig.reads[r], column, allele, model);
        for (TestSupport::ReadSpec& read : contig.reads)
            read.name += "." + name;
        project.contigs.push_back(contig);
    }
    return project;
}

// A text of a run in folder without its dates and times, and with "PROJECT"
// for the folder, so that runs in other folders compare equal.
std::string Comparable(const std::string& text, const std::string& folder)
{
    std::string kept = WithoutTimes(text);
    for (std::size_t at = kept.find(folder); at != std::string::npos; at = kept.find(folder, at))
        kept.replace(at, folder.size(), "PROJECT");
    return kept;
}

// The project's files, comparable.
Files ComparableFiles(const Project& project)
{
    Files kept;
    for (const auto& [name, text] : project.Files())
        kept[name] = Comparable(text, project.dir.Path());
    return kept;
}

// Under every limit of open files, from one that leaves the run none to
// spare to one that is enough, a run either writes what a run without a
// limit writes or ends with status 1 and every file as it was or as the
// good run writes it. No read file is ever taken for a missing one; where
// the loader meets the limit, it says so.
TEST(UnreadableReadFiles, UnderEveryLimitOfOpenFilesARunIsWholeOrEndsSayingWhy)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers need open files of their own";
    const ProjectSpec spec = ManyContigs();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-source", "1", "3", "-update", "off"},
          std::vector<std::string>{"-source", "1", "3", "-nav"}}) {
        SCOPED_TRACE(args.back());
        const Files original = ComparableFiles(Project(spec));
        std::string report;
        Files written;
        {
            Project project(spec);
            const RunResult good = project.Run(args);
            ASSERT_EQ(good.status, 0) << good.err;
            report = Comparable(good.out, project.dir.Path());
            written = ComparableFiles(project);
        }
        bool loaderMetTheLimit = false;
        for (int limit = 6; limit <= 26; ++limit) {
            SCOPED_TRACE(limit);
            Project project(spec);
            RunOptions options;
            options.openFileLimit = limit;
            const RunResult result = project.Run(args, options);
            const Files files = ComparableFiles(project);
            EXPECT_EQ(result.err.find("Unable to open file"), std::string::npos) << result.err;
            if (result.status == 0) {
                EXPECT_TRUE(Comparable(result.out, project.dir.Path()) == report) << "another report";
                EXPECT_TRUE(files == written) << "other files";
                continue;
            }
            EXPECT_EQ(result.status, 1) << result.err;
            bool rewrote = false;
            for (const auto& [name, text] : files) {
                const auto before = original.find(name);
                const auto after = written.find(name);
                const bool kept = before != original.end() && before->second == text;
                EXPECT_TRUE(kept || (after != written.end() && after->second == text)) << name << "\n" << result.err;
                rewrote = rewrote || !kept;
            }
            EXPECT_EQ(files.size(), original.size());
            if (rewrote) {
                EXPECT_NE(result.err.find("\nRewritten before the failure: "), std::string::npos) << result.err;
            }
            for (const char* kind : {"PHD", ".poly"}) {
                const std::size_t at = result.err.find(std::string("ERROR: can not open the ") + kind + " file ");
                if (at != std::string::npos) {
                    loaderMetTheLimit = true;
                    EXPECT_NE(result.err.find(": Too many open files\n", at), std::string::npos) << result.err;
                }
            }
        }
        EXPECT_TRUE(loaderMetTheLimit);
    }
}

// A project folder whose PHD and .poly paths pass the longest path the
// system opens, while its ACE file's path does not: the run ends at the
// first read, which it would otherwise pass over, like every other, and
// report no site.
TEST(UnreadableReadFiles, ReadFilesBeyondTheLongestPathEndTheRun)
{
    PlantedSnps planted;
    planted.project.aceName = "p.ace";
    // Read names of 35 characters: their file paths are 40 characters
    // longer than the ACE file's.
    for (TestSupport::ReadSpec& read : planted.Contig().reads)
        read.name += std::string(30, 'x');
    TestSupport::TempDir generated;
    ProjectGenerator::Write(planted.project, generated.Path());

    // The project folder: PATH_MAX - 40 characters long, made a level at a time.
    TestSupport::TempDir base;
    std::string folder = base.Path();
    const std::size_t length = PATH_MAX - 40;
    while (folder.size() < length) {
        folder += "/" + std::string(std::min<std::size_t>(200, length - folder.size() - 1), 'd');
        TestSupport::MakeDir(folder);
    }
    ASSERT_EQ(folder.size(), length);
    for (const char* name : {"edit_dir", "phd_dir", "poly_dir"})
        ASSERT_EQ(rename((generated / name).c_str(), (folder + "/" + name).c_str()), 0) << name;

    RunOptions options;
    options.workDir = folder;
    const RunResult result = TestSupport::Run(TERVALION_PROGRAM, {"-source", "1", "3", "-update", "off"}, options);
    EXPECT_EQ(result.status, 1);
    const std::string first = planted.Contig().reads.front().name;
    EXPECT_NE(result.err.find("ERROR: can not open the PHD file " + folder + "/phd_dir/" + first +
                              ".phd.1: File name too long\n" + RunTesting::terminating),
              std::string::npos)
        << result.err.substr(0, 2000);
    EXPECT_EQ(result.err.find("Unable to open file"), std::string::npos);
}

}  // namespace
