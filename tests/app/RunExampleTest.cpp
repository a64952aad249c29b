// The bundled example project (examples/dmel/), which ./run-example
// analyses: the files are the sample data they are said to be, and the
// analysis reads the whole assembly after corvane has converted the traces.
// The full run with its outputs is ./run-example's own, in CI.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExampleProject.h"
#include "TestSupport.h"

using TestSupport::ReadFile;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;

namespace {

const std::string example = ExampleProject::Folder();

TEST(RunExample, TheBundledFilesAreTheSampleData)
{
    const std::string shared = TestSupport::SharedData();
    if (shared.empty())
        GTEST_SKIP() << "no sample files";
    const std::string traces = shared + "/projects/dmel/chromat_dir";
    ASSERT_EQ(TestSupport::Entries(example + "/chromat_dir"), TestSupport::Entries(traces));
    for (const std::string& name : TestSupport::Entries(traces))
        EXPECT_TRUE(ReadFile(example + "/chromat_dir/" + name) == ReadFile(traces + "/" + name)) << name;
    EXPECT_EQ(ReadFile(example + "/edit_dir/dmel.ace"), ReadFile(shared + "/projects/dmel-example/edit_dir/dmel.ace"));
}

TEST(RunExample, TheAnalysisReadsTheWholeAssembly)
{
    TempDir project;
    const RunResult converted = ExampleProject::Convert(project.Path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    RunOptions options;
    options.workDir = project.Path();

    const std::string ace = ReadFile(project / "edit_dir/dmel.ace");
    const RunResult result =
        TestSupport::Run(TERVALION_PROGRAM, {"-source", "1", "16", "-indel", "15", "-update", "off"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;

    // One contig, every read of it with its quality clip: all but the one
    // forward read that the assembler set aside.
    const std::size_t contig = result.out.find("\nBEGIN_CONTIG\n");
    ASSERT_NE(contig, std::string::npos) << result.out;
    EXPECT_EQ(result.out.compare(contig, 22, "\nBEGIN_CONTIG\ndmel_c1\n"), 0) << result.out;
    EXPECT_EQ(result.out.find("\nBEGIN_CONTIG\n", contig + 1), std::string::npos) << result.out;
    std::set<std::string> reads;
    for (const std::string& line : TestSupport::ReportBlock(result.out, "SAMPLE"))
        reads.insert(line.substr(0, line.find(' ')));
    std::set<std::string> expected;
    for (const std::string& trace : TestSupport::Entries(example + "/chromat_dir"))
        if (trace != "Dmel_TDWGB557-10_1_F.ab1")
            expected.insert(trace);
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(ReadFile(project / "edit_dir/dmel.ace"), ace);
}

}  // namespace
