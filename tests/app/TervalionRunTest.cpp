// The whole analysis as a user runs it: tervalion on generated projects in
// fresh folders, from the ACE file through every contig to the report, the
// navigation files and the tags in the PHD and ACE files; the driver's own
// messages and statuses, and what a run that fails or is interrupted leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FileCallFaults.h"
#include "PlantedProjects.h"
#include "ProjectGenerator.h"
#include "RunTesting.h"
#include "TestSupport.h"

using RunTesting::CountOf;
using RunTesting::Project;
using RunTesting::TemporaryFiles;
using RunTesting::terminating;
using TestSupport::ContigSpec;
using TestSupport::Lines;
using TestSupport::PlantedIndels;
using TestSupport::PlantedSnps;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;
using TestSupport::ReadFile;
using TestSupport::ReportBlock;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// The first word of each line.
std::vector<int> FirstNumbers(const std::vector<std::string>& lines)
{
    std::vector<int> numbers;
    for (const std::string& line : lines)
        numbers.push_back(std::stoi(line));
    return numbers;
}

// "CONTIG position" of each region of a navigation file.
std::vector<std::string> NavRegions(const std::string& nav)
{
    std::vector<std::string> regions;
    std::string contig;
    for (const std::string& line : Lines(nav)) {
        if (line.rfind("CONTIG: ", 0) == 0)
            contig = line.substr(8);
        else if (line.rfind("UNPADDED_CONS_POS: ", 0) == 0)
            regions.push_back(contig + " " + line.substr(19, line.find(' ', 19) - 19));
    }
    return regions;
}

// The header lines (after CT{) of the ACE file's blocks by the program.
std::vector<std::string> OwnAceTags(const std::string& ace)
{
    std::vector<std::string> headers;
    const std::vector<std::string> lines = Lines(ace);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "CT{" && lines[i + 1].find(" terValion ") != std::string::npos)
            headers.push_back(lines[i + 1]);
    }
    return headers;
}

// The header without its date: contig, type, program, start, end.
std::string WithoutDate(const std::string& header)
{
    return header.substr(0, header.rfind(' '));
}

// No temporary file of a replacement stays in any folder of the project.
void ExpectNoTemporaryFiles(const Project& project)
{
    EXPECT_EQ(TemporaryFiles(project), std::vector<std::string>{});
}

// The ACE text with the date word of the program's tag headers taken out,
// so that the texts of two runs compare equal.
std::string WithoutOwnTagDates(const std::string& ace)
{
    std::string result;
    result.reserve(ace.size());
    std::istringstream in(ace);
    std::string line;
    bool afterOpening = false;
    while (std::getline(in, line)) {
        if (afterOpening && line.find(" terValion ") != std::string::npos)
            line = WithoutDate(line);
        afterOpening = line == "CT{";
        result += line + "\n";
    }
    return result;
}

}  // namespace

TEST(TervalionRunTest, PlantedSnpsAreReportedListedAndTagged)
{
    PlantedSnps planted;
    Project project(planted.project);
    RunResult result = project.Run({"-source", "1", "3", "-nav", "-output"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Reading the ACE file " + project.acePath + "\n"), std::string::npos);
    EXPECT_NE(result.err.find("Processing the contig Contig1\n"), std::string::npos);
    EXPECT_NE(result.err.find("Updating the ACE file " + project.acePath + "\n"), std::string::npos);

    const std::string report = ReadFile(project.Path("edit_dir/tervalion.out"));
    EXPECT_EQ(report.rfind("BEGIN_MESSAGE\n", 0), 0u);
    EXPECT_EQ(report.substr(report.size() - 12), "END_MESSAGE\n");
    EXPECT_EQ(CountOf(report, "\nBEGIN_CONTIG\nContig1\n"), 1);
    EXPECT_EQ(FirstNumbers(ReportBlock(report, "POLY")), (std::vector<int>{PlantedSnps::kHet, PlantedSnps::kHom}));
    EXPECT_EQ(NavRegions(ReadFile(project.Path("edit_dir/tervalion.nav"))),
              (std::vector<std::string>{"Contig1 150", "Contig1 250"}));

    // Every read's PHD file carries its genotype at both sites.
    for (const char* read : {"S01.f", "S02.f", "S04.r"})
        EXPECT_EQ(CountOf(project.Phd(read), "SOURCE: terValion"), 2) << read;

    // Both sites in the ACE file, tagged at their padded positions from 1.
    const std::string ace = ReadFile(project.acePath);
    std::vector<std::string> tags = OwnAceTags(ace);
    ASSERT_EQ(tags.size(), 2u) << ace;
    EXPECT_EQ(WithoutDate(tags[0]).substr(0, 21), "Contig1 terValionRank");
    EXPECT_NE(tags[0].find(" terValion 150 150 "), std::string::npos) << tags[0];
    EXPECT_NE(tags[1].find(" terValion 250 250 "), std::string::npos) << tags[1];
    EXPECT_FALSE(TestSupport::FileExists(project.acePath + ".bak"));
    ExpectNoTemporaryFiles(project);

    // A second run leaves one set of tags, in the same text but the dates.
    result = project.Run({"-source", "1", "3"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> again = OwnAceTags(ReadFile(project.acePath));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(WithoutDate(again[0]), WithoutDate(tags[0]));
    EXPECT_EQ(WithoutDate(again[1]), WithoutDate(tags[1]));
    EXPECT_EQ(CountOf(project.Phd("S02.f"), "SOURCE: terValion"), 2);
    // Without -output the report goes to standard output.
    EXPECT_EQ(result.out.rfind("BEGIN_MESSAGE\n", 0), 0u);
    EXPECT_EQ(FirstNumbers(ReportBlock(result.out, "POLY")), (std::vector<int>{PlantedSnps::kHet, PlantedSnps::kHom}));
}

TEST(TervalionRunTest, WithoutUpdatingEveryFileStaysAsItWas)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::map<std::string, std::string> before = project.Files();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-update", "off", "-source", "1", "3"},
                                                 std::vector<std::string>{"-update", "off", "-lomem", "off", "-xml"}}) {
        RunResult result = project.Run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("Not updating the ACE file.\n"), std::string::npos);
        EXPECT_EQ(project.Files(), before);
        if (args.back() == "-xml")
            EXPECT_NE(result.out.find("</report>"), std::string::npos);
        else
            EXPECT_EQ(result.out.rfind("BEGIN_MESSAGE\n", 0), 0u);
    }
}

TEST(TervalionRunTest, PlantedIndelIsFoundThroughTheWholeProgram)
{
    PlantedIndels planted;
    Project project(planted.Project(planted.Deleted(3), {1, 4, 7, 10}));
    for (const char* memory : {"on", "off"}) {
        RunResult result = project.Run({"-indel", "15", "-inav", "-lomem", memory, "-output", "indels.out"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("Indel navigator file written to " + project.Path("edit_dir/indel.nav") + "\n"),
                  std::string::npos);
        const std::string report = ReadFile(project.Path("edit_dir/indels.out"));
        const std::vector<std::string> sites = ReportBlock(report, "INDELPOLY");
        ASSERT_EQ(sites.size(), 1u) << report;
        EXPECT_NEAR(std::stoi(sites[0]), PlantedIndels::kSite, 3);

        const std::vector<std::string> regions = NavRegions(ReadFile(project.Path("edit_dir/indel.nav")));
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_NEAR(std::stoi(regions[0].substr(8)), PlantedIndels::kSite, 3);

        // One indel tag (the mixed peaks behind the indel may also make SNP sites).
        std::vector<std::string> indelTags;
        for (const std::string& tag : OwnAceTags(ReadFile(project.acePath))) {
            if (tag.find(" indelSite ") != std::string::npos)
                indelTags.push_back(tag);
        }
        ASSERT_EQ(indelTags.size(), 1u) << memory;
        EXPECT_EQ(indelTags[0].substr(0, 27), "contig1 indelSite terValion") << indelTags[0];
        const std::string ace = ReadFile(project.acePath);
        EXPECT_NE(ace.find("Score: "), std::string::npos);
        EXPECT_NE(ace.find(" Length: 3\nC}"), std::string::npos);
    }
}

TEST(TervalionRunTest, ContigsWithoutSelectedReadsAreSkipped)
{
    PlantedSnps planted;
    ProjectSpec spec = planted.project;
    spec.contigs.push_back(planted.generator.RandomContig("Contig2", 300, 4, 200));
    Project project(spec);
    RunResult result = project.Run({"-group", "^S0", "-source", "1", "3", "-nav", "-update", "off"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: contig `Contig2' contains no reads - skipping.\n"), std::string::npos);
    EXPECT_EQ(CountOf(result.out, "BEGIN_CONTIG"), 1);
    EXPECT_EQ(NavRegions(ReadFile(project.Path("edit_dir/tervalion.nav"))),
              (std::vector<std::string>{"Contig1 150", "Contig1 250"}));

    // A pattern that no read matches, as an extended expression.
    result = project.Run({"-group", "^(x|y)$", "-update", "off"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(CountOf(result.err, "contains no reads - skipping."), 2);
    EXPECT_EQ(CountOf(result.out, "BEGIN_CONTIG"), 0);
    EXPECT_NE(result.out.find("END_MESSAGE\n"), std::string::npos);
}

TEST(TervalionRunTest, AnAssemblyWithoutContigs)
{
    ProjectSpec spec;
    Project project(spec);
    RunResult result = project.Run({"-nav", "-inav", "-indel", "-xml"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(CountOf(result.out, "<contig"), 0);
    EXPECT_NE(result.out.find("</report>"), std::string::npos);
    for (const char* nav : {"edit_dir/tervalion.nav", "edit_dir/indel.nav"})
        EXPECT_EQ(Lines(ReadFile(project.Path(nav))).size(), 1u) << nav;
    EXPECT_NE(result.err.find("Updating the ACE file "), std::string::npos);
}

TEST(TervalionRunTest, FailuresEndTheRunAndLeaveTheFiles)
{
    PlantedSnps planted;
    const std::string ace = ProjectGenerator::AceText(planted.project);
    struct Case {
        const char* name;
        std::string aceText;                // the ACE file; the generated one when empty
        std::vector<std::string> args;
        std::string message;                // the message, on standard error
        bool reportBegun;                   // the report's header reached standard output
    };
    std::string badCo = ace;
    const std::size_t co = badCo.find("CO Contig1 ");
    badCo.replace(co, badCo.find('\n', co) - co, "CO");
    std::string badAf = ace;
    badAf.replace(badAf.find("AF S01.f U "), 11, "AF S01.f Q ");
    const Case cases[] = {
        {"group pattern", "", {"-group", "(S0"},
         "error: invalid regular expression `(S0' as argument to -group flag\n" + terminating, false},
        {"CO line", badCo, {}, "Error while reading the ace file:", false},
        {"AF line", badAf, {}, "tervalion: unexpected error: ", true},
    };
    for (const Case& c : cases) {
        Project project(planted.project);
        if (!c.aceText.empty())
            WriteFile(project.acePath, c.aceText);
        WriteFile(project.Path("edit_dir/tervalion.out"), "earlier report\n");
        const std::map<std::string, std::string> before = project.Files();
        std::vector<std::string> args = c.args;
        RunResult result = project.Run(args);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        // An integer ends the run with the closing line; an unexpected
        // error has its own message only.
        EXPECT_EQ(CountOf(result.err, terminating), c.reportBegun ? 0 : 1) << c.name;
        EXPECT_EQ(result.out.rfind("BEGIN_MESSAGE\n", 0) == 0, c.reportBegun) << c.name;
        EXPECT_EQ(result.out.find("END_MESSAGE"), std::string::npos) << c.name;
        EXPECT_EQ(project.Files(), before) << c.name;

        // With the report going to a file, the earlier report stays.
        args.push_back("-output");
        result = project.Run(args);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(project.Files(), before) << c.name;
    }
}

TEST(TervalionRunTest, OutputsMayNotReplaceTheAceFile)
{
    ProjectSpec spec;
    spec.aceName = "sites.nav";
    Project project(spec);
    const std::string ace = ReadFile(project.acePath);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-output", "sites.nav"},
                                                 std::vector<std::string>{"-nav", "sites"},
                                                 std::vector<std::string>{"-inav", "edit_dir/./sites"}}) {
        std::vector<std::string> withAce = args;
        withAce.insert(withAce.end(), {"-ace", "sites.nav"});
        RunResult result = project.Run(withAce);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_NE(result.err.find(".nav is the ACE file\n" + terminating), std::string::npos)
            << result.err;
        EXPECT_EQ(ReadFile(project.acePath), ace);
    }
}

// SIGTERM and SIGINT in turn at every step of the PHD rewriting: as each
// PHD file's temporary file is made (the signal waits for the end of that
// step, so that it finds the file there) and as each is renamed into place
// (it waits for the rename). Every PHD file is then the old one or the whole
// new one, as many new ones as were renamed, no temporary file stays, and
// the rest stays as it was (no report, no tags in the ACE file).
TEST(TervalionRunTest, SignalsDuringTheRunLeaveEveryFileWholeAndNoTemporaryFile)
{
    using FileCallFaults::Call;
    PlantedSnps planted;
    const std::vector<std::string> args = {"-source", "1", "3", "-output"};
    // The files of an uninterrupted run.
    Project whole(planted.project);
    const std::map<std::string, std::string> old = whole.Files();
    const RunResult complete = whole.Run(args);
    ASSERT_EQ(complete.status, 0) << complete.err;
    const std::map<std::string, std::string> rewritten = whole.Files();
    int phdFiles = 0;
    for (const auto& [name, text] : old)
        phdFiles += name.rfind("phd_dir/", 0) == 0 ? 1 : 0;
    ASSERT_GT(phdFiles, 2);

    const struct {
        const char* what;
        bool (*counts)(const Call&);
        int renamed;    // PHD files renamed into place by the moment, beyond the number of the call
    } moments[] = {
        {"temporary file made",
         [](const Call& call) { return FileCallFaults::MakesTemporaryFileIn(call, "phd_dir"); }, 0},
        {"renamed into place",
         [](const Call& call) {
             return call.kind == Call::Kind::kRename && FileCallFaults::InFolder(call.path, "phd_dir");
         },
         1},
    };
    for (const auto& moment : moments) {
        int signalled = 0;
        for (int chosen = 0; chosen <= phdFiles; ++chosen) {
            // SIGTERM and SIGINT in turn: they end a run alike.
            const int signalNumber = chosen % 2 == 0 ? SIGTERM : SIGINT;
            SCOPED_TRACE("signal " + std::to_string(signalNumber) + " at PHD file " + std::to_string(chosen) +
                         ", " + moment.what);
            Project project(planted.project);
            const RunResult result = project.RunEntry(args, [&](Tervalion::Application&) {
                FileCallFaults::InterruptHere({moment.counts, chosen, true, FileCallFaults::SignalSelf(signalNumber)});
            });
            if (result.status == 0)
                break;   // no such step was left: the run was whole
            ++signalled;
            EXPECT_EQ(result.status, signalNumber) << result.err;
            EXPECT_NE(result.err.find("\nCaught signal " + std::to_string(signalNumber) + "\n"), std::string::npos)
                << result.err;
            ExpectNoTemporaryFiles(project);
            int renewed = 0;
            EXPECT_EQ(project.Files().size(), old.size());
            for (const auto& [name, text] : project.Files()) {
                if (old.count(name) == 0) {
                    ADD_FAILURE() << "new file " << name;
                } else if (name.rfind("phd_dir/", 0) == 0 && text != old.at(name)) {
                    EXPECT_EQ(RunTesting::WithoutTimes(text), RunTesting::WithoutTimes(rewritten.at(name))) << name;
                    ++renewed;
                } else {
                    EXPECT_EQ(text, old.at(name)) << name;
                }
            }
            EXPECT_EQ(renewed, chosen + moment.renamed);
        }
        EXPECT_EQ(signalled, phdFiles) << moment.what;
    }
}

TEST(TervalionRunTest, AReportThatCannotBeWrittenWholeEndsTheRunAndTheEarlierOneStays)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::string report = project.Path("edit_dir/tervalion.out");
    WriteFile(report, "earlier report\n");
    RunResult result;
    {
        // The program inherits the limit; its report is far longer.
        TestSupport::FileSizeLimit limit(1000);
        result = project.Run({"-output", "-update", "off", "-source", "1", "3"});
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("ERROR: could not write the report file " + report + ": File too large\n" + terminating),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(report), "earlier report\n");
    ExpectNoTemporaryFiles(project);
}

// Kills tervalion with SIGKILL, SIGTERM and SIGINT just before and just
// after each step of its rewrite of the ACE file: the making of the trial
// temporary file beside it (before the first PHD file is rewritten), that
// of its temporary file, and the rename into place. After each kill the ACE
// file is the old text or the whole new one, and both are met; SIGTERM and
// SIGINT leave no temporary file, SIGKILL at most the one of the ACE file.
// A SIGTERM or SIGINT that comes during the rename waits for its end.
TEST(TervalionRunTest, KillsDuringTheAceRewriteLeaveTheOldOrTheWholeNewText)
{
    using FileCallFaults::Call;
    PlantedSnps planted;
    ProjectSpec spec = planted.project;
    // Foreign tags after the contig, which the rewrite keeps.
    RunTesting::AddForeignTags(spec, 100);
    const std::vector<std::string> args = {"-source", "1", "3"};
    Project project(spec);
    const std::map<std::string, std::string> before = project.Files();
    const std::string old = before.at("edit_dir/" + spec.aceName);

    // An uninterrupted run gives the new text.
    RunResult result = project.Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string rewritten = ReadFile(project.acePath);
    ASSERT_EQ(rewritten.rfind(old.substr(0, old.find_last_not_of('\n') + 1) + "\n", 0), 0u);
    ASSERT_EQ(OwnAceTags(rewritten).size(), 2u);
    const std::string rewrittenUndated = WithoutOwnTagDates(rewritten);

    // The steps of the ACE file's replacement: calls on the ACE file's own
    // name or on a temporary name beside it.
    const auto aceStep = [aceName = spec.aceName](const Call& call) {
        if (!FileCallFaults::InFolder(call.path, "edit_dir"))
            return false;
        const std::string name = std::string(call.path).substr(std::string(call.path).rfind('/') + 1);
        return name == aceName || RunTesting::IsTemporaryName(name);
    };
    int kills = 0, oldTexts = 0, newTexts = 0;
    for (int signalNumber : {SIGKILL, SIGTERM, SIGINT}) {
        for (bool after : {false, true}) {
            int steps = 0;
            for (int chosen = 0; chosen < 10; ++chosen) {
                SCOPED_TRACE("signal " + std::to_string(signalNumber) + (after ? " after" : " before") + " step " +
                             std::to_string(chosen));
                // The project as it was before any run.
                for (const auto& [name, text] : project.Files()) {
                    if (before.count(name) == 0)
                        unlink(project.Path(name).c_str());
                }
                for (const auto& [name, text] : before)
                    WriteFile(project.Path(name), text);

                result = project.RunEntry(args, [&](Tervalion::Application&) {
                    FileCallFaults::InterruptHere({aceStep, chosen, after, FileCallFaults::SignalSelf(signalNumber)});
                });
                if (result.status == 0)
                    break;   // no step was left: the run was whole
                ++steps;
                ++kills;

                const std::string text = ReadFile(project.acePath);
                if (text == old)
                    ++oldTexts;
                else if (WithoutOwnTagDates(text) == rewrittenUndated)
                    ++newTexts;
                else
                    ADD_FAILURE() << "the ACE file is neither text: " << text.size() << " bytes";
                if (signalNumber == SIGKILL) {
                    EXPECT_EQ(result.status, 128 + SIGKILL);
                    EXPECT_LE(TemporaryFiles(project).size(), 1u);
                } else {
                    EXPECT_EQ(result.status, signalNumber) << result.err;
                    EXPECT_NE(result.err.find("\nCaught signal " + std::to_string(signalNumber) + "\n"),
                              std::string::npos);
                    ExpectNoTemporaryFiles(project);
                }
            }
            // The trial temporary file, the temporary file, the rename.
            EXPECT_EQ(steps, 3);
        }
    }
    EXPECT_EQ(kills, oldTexts + newTexts);
    EXPECT_GT(oldTexts, 0);
    EXPECT_GT(newTexts, 0);
}
