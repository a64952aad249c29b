// A run reads the ACE file that its index pass read, whole, also when another
// file is renamed over its name before the passes after it (as a run that
// rewrites the file beside a -update off run does): the -update off run
// reports the old file's contigs, on one thread or several, with either
// pipeline and with indel detection; the write-back adds its tags to the old
// text and tag clearing clears the old text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "ExampleProject.h"
#include "RunTesting.h"
#include "TestSupport.h"

namespace {

using TestSupport::ReadFile;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Put before the first contig of the replacement, it moves every record of
// the file, so that no place the index pass found holds what it held.
const std::string movingBlock = "WA{\nnote editor 020202:121212\na block that moves every contig\n}\n\n";

class ReplacedAceFileTest : public ExampleProject::ConvertedOnce {
protected:
    // A fresh copy of the converted example in folder.
    static void CopyProject(const TempDir& folder)
    {
        for (const char* name : {"edit_dir", "phd_dir", "poly_dir"})
            TestSupport::CopyFolder(*converted / name, folder / name);
    }

    // The ACE file of the example with the moving block after its AS line.
    static std::string Replacement()
    {
        const std::string ace = ReadFile(*converted / "edit_dir/dmel.ace");
        const std::size_t contig = ace.find("\nCO ") + 1;
        return ace.substr(0, contig) + movingBlock + ace.substr(contig);
    }

    // tervalion with args on a fresh copy, as a user runs it.
    RunResult Reference(const std::vector<std::string>& args)
    {
        CopyProject(reference);
        TestSupport::RunOptions options;
        options.workDir = reference.Path();
        return TestSupport::Run(TERVALION_PROGRAM, args, options);
    }

    // tervalion with args on a fresh copy, in a child process of the test
    // set up as TestSupport::Run sets up a run, with the replacement renamed
    // over the ACE file once the index pass has read it; its status, and its
    // standard error in err.
    int RunReplacing(const std::vector<std::string>& args, std::string& err)
    {
        CopyProject(project);
        const std::string replacement = project / "replacement.ace";
        const std::string ace = project / "edit_dir/dmel.ace";
        WriteFile(replacement, Replacement());
        const RunResult result = RunTesting::RunEntry(project.Path(), args, [&](Tervalion::Application& application) {
            application.afterIndexPass = [&] {
                if (std::rename(replacement.c_str(), ace.c_str()) != 0)
                    _exit(124);
            };
        });
        err = result.err;
        return result.status;
    }

    // The text with the folder's path written as FOLDER.
    static std::string InFolder(std::string text, const TempDir& folder)
    {
        for (std::size_t at; (at = text.find(folder.Path())) != std::string::npos;)
            text.replace(at, folder.Path().size(), "FOLDER");
        return text;
    }

    static std::string ContigBlocks(const std::string& report)
    {
        const std::size_t contigs = report.find("BEGIN_CONTIG");
        return contigs == std::string::npos ? "no contig in: " + report : report.substr(contigs);
    }

    // The text with the dates (the last word) of the program's CT header lines left out.
    static std::string Undated(const std::string& ace)
    {
        std::string text;
        for (const std::string& line : TestSupport::Lines(ace))
            text += (line.find(" terValion ") != std::string::npos ? line.substr(0, line.rfind(' ')) : line) + "\n";
        return text;
    }

    TempDir project;
    TempDir reference;
};

TEST_F(ReplacedAceFileTest, ARunWithoutUpdatingReportsTheFileItIndexed)
{
    const std::vector<std::string> update = {"-source", "1", "16", "-update", "off", "-output"};
    const struct {
        const char* what;
        std::vector<std::string> flags;
        int processors;     // 0: every processor the test may use
    } cases[] = {
        {"streaming", {}, 0},
        {"in memory", {"-lomem", "off"}, 0},
        {"with indels, read ahead", {"-indel", "15"}, 0},
        {"on one thread", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = update;
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        std::unique_ptr<TestSupport::BoundToProcessors> bound;
        if (c.processors > 0)
            bound = std::make_unique<TestSupport::BoundToProcessors>(c.processors);
        const RunResult expected = Reference(args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        std::string err;
        EXPECT_EQ(RunReplacing(args, err), 0) << err;
        EXPECT_EQ(InFolder(err, project), InFolder(expected.err, reference));
        EXPECT_EQ(ContigBlocks(ReadFile(project / "edit_dir/tervalion.out")),
                  ContigBlocks(ReadFile(reference / "edit_dir/tervalion.out")));
        // The replacement stands, untouched.
        EXPECT_EQ(ReadFile(project / "edit_dir/dmel.ace"), Replacement());
    }
}

// A run that rewrites the ACE file (the write-back, -clear) writes what it
// makes of the file it indexed in place of whatever stands under the name.
TEST_F(ReplacedAceFileTest, ARewritingRunRewritesTheFileItIndexed)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-source", "1", "16"}, std::vector<std::string>{"-clear"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult expected = Reference(args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        std::string err;
        EXPECT_EQ(RunReplacing(args, err), 0) << err;
        const std::string rewritten = ReadFile(project / "edit_dir/dmel.ace");
        EXPECT_EQ(Undated(rewritten), Undated(ReadFile(reference / "edit_dir/dmel.ace")));
        EXPECT_EQ(rewritten.find(movingBlock), std::string::npos);
    }
}

}  // namespace
