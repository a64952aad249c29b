// What a run of tervalion does to the files of a project beyond its tags:
// the user's own ".bak" files stay, a run that rewrites files holds the
// project to itself, outputs never replace inputs, what can be checked is
// checked before the first file is replaced (and a later failure says what
// was replaced), and the temporary files of killed runs go at the next run.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileCallFaults.h"
#include "PlantedProjects.h"
#include "ProjectGenerator.h"
#include "RunTesting.h"
#include "TestSupport.h"

using RunTesting::CountOf;
using RunTesting::Project;
using RunTesting::terminating;
using TestSupport::PlantedSnps;
using TestSupport::ProjectSpec;
using TestSupport::ReadFile;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;
const std::vector<std::string> kSamples = {"-source", "1", "3"};
const char kLock[] = "edit_dir/.tervalion.lock";

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// The file's text, or "" when there is none (as after its owner removed it).
std::string TextIfAny(const std::string& path)
{
    return TestSupport::FileExists(path) ? ReadFile(path) : std::string();
}

// In this process, the system's calls, but at the making of the temporary
// file numbered chosen (from 0) of the project's folder named folder, act
// runs once the file is made.
void AtTemporaryFile(const std::string& folder, int chosen, const std::function<void()>& act)
{
    const auto counts = [folder](const FileCallFaults::Call& call) {
        return FileCallFaults::MakesTemporaryFileIn(call, folder);
    };
    FileCallFaults::InterruptHere({counts, chosen, true, act});
}

}  // namespace

// Without -keep a ".bak" file beside the ACE or a PHD file is left as it is
// (it may be the user's own copy); with -keep it holds the file as it was
// before the run.
TEST(ProjectFilesTest, TheUsersBakFilesStayAndKeepKeepsThePreviousFiles)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::string phd = project.Path("phd_dir/S02.f.phd.1");
    WriteFile(project.acePath + ".bak", "the user's copy of the assembly\n");
    WriteFile(phd + ".bak", "the user's copy of a PHD file\n");
    RunResult result = project.Run(kSamples);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(project.acePath + ".bak"), "the user's copy of the assembly\n");
    EXPECT_EQ(ReadFile(phd + ".bak"), "the user's copy of a PHD file\n");

    const std::string ace = ReadFile(project.acePath);
    const std::string tagged = ReadFile(phd);
    result = project.Run(With(kSamples, {"-keep"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(project.acePath + ".bak"), ace);
    EXPECT_EQ(ReadFile(phd + ".bak"), tagged);
}

// While another process holds the project's lock, a run that would rewrite
// files (an update, -clear) ends at once, naming the lock and the holder's
// process id, and changes nothing; -update off takes no lock. An id in the
// lock file of a process that has ended (a killed run's, which a holder that
// may only read the file could not replace) is not named as the holder's.
TEST(ProjectFilesTest, ARunThatRewritesFilesNeedsTheProjectToItself)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::string lock = project.Path(kLock);
    const int holder = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const Files before = project.Files();
    const std::string ownId = std::to_string(getpid());
    struct Case {
        std::vector<std::string> args;
        std::string id;         // in the lock file
        std::string named;      // in the message
    };
    const Case cases[] = {
        {kSamples, ownId, ownId},
        {{"-clear"}, ownId, ownId},
        {With(kSamples, {"-output", "-nav", "-lomem", "off"}), ownId, ownId},
        {kSamples, std::to_string(EndedProcess()), "unknown"},
        {{"-clear"}, "", "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back() + ", id " + c.id);
        ASSERT_EQ(ftruncate(holder, 0), 0);
        const std::string text = c.id + "\n";
        ASSERT_EQ(pwrite(holder, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        const RunResult result = project.Run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("ERROR: another run of tervalion holds the lock " + lock + " on this project (process id " +
                                  c.named + "); nothing was changed\n" + terminating),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(project.Files()[std::string(kLock)], text);
    }
    ASSERT_EQ(ftruncate(holder, 0), 0);
    EXPECT_EQ(project.Files(), before);
    const RunResult reading = project.Run(With(kSamples, {"-update", "off"}));
    EXPECT_EQ(reading.status, 0) << reading.err;
    EXPECT_EQ(project.Files(), before);

    // Let go (the file stays, as after a killed run): the next run takes
    // the lock and removes the file at its end.
    close(holder);
    const RunResult updating = project.Run(kSamples);
    EXPECT_EQ(updating.status, 0) << updating.err;
    EXPECT_FALSE(TestSupport::FileExists(lock));
    EXPECT_EQ(CountOf(project.Phd("S02.f"), "SOURCE: terValion"), 2);
}

// Two runs at once: the second, started while the first is in the middle of
// rewriting the PHD files (the first waits for it in the making of a
// temporary file), meets the first's lock and names its process id.
TEST(ProjectFilesTest, TheSecondOfTwoRunsAtOnceEndsAtTheFirstsLock)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::string lock = project.Path(kLock);
    const TestSupport::TempDir scratch;
    const std::string secondStatus = scratch / "status";
    const std::string secondErr = scratch / "err";
    const std::string holder = scratch / "holder";
    const RunResult first = project.RunEntry(kSamples, [&](Tervalion::Application&) {
        AtTemporaryFile("phd_dir", 2, [&] {
            // In the first run's process: its id, the lock file's text, and
            // the second run as a user starts it.
            WriteFile(holder, std::to_string(getpid()) + "\n" + TextIfAny(lock));
            const RunResult second = project.Run({"-clear"});
            WriteFile(secondStatus, std::to_string(second.status));
            WriteFile(secondErr, second.err);
        });
    });
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(TestSupport::FileExists(secondStatus)) << "the second run was not started";
    const std::vector<std::string> ids = TestSupport::Lines(ReadFile(holder));
    ASSERT_EQ(ids.size(), 2u);
    // The lock file names the first run.
    EXPECT_EQ(ids[1], ids[0]);
    const std::string err = ReadFile(secondErr);
    EXPECT_EQ(ReadFile(secondStatus), "1") << err;
    EXPECT_NE(err.find("holds the lock " + lock + " on this project (process id " + ids[0] + ")"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("Clearing Tervalion tags"), std::string::npos);
    EXPECT_FALSE(TestSupport::FileExists(lock));
    EXPECT_EQ(CountOf(project.Phd("S02.f"), "SOURCE: terValion"), 2);
}

// An output that would replace the ACE file, another output or an existing
// file of the PHD or .poly folder is refused before anything is written.
TEST(ProjectFilesTest, OutputsNeverReplaceInputsOrEachOther)
{
    PlantedSnps planted;
    Project project(planted.project);
    WriteFile(project.Path("poly_dir/notes.nav"), "a file that only looks like a navigation file\n");
    const std::string edit = project.Path("edit_dir/");
    const std::string phd = project.Path("phd_dir/");
    const std::string poly = project.Path("poly_dir/");
    struct Case {
        std::vector<std::string> args;
        std::string refused;    // the end of the message
    };
    const Case cases[] = {
        {{"-output", "poly_dir/S01.f.poly"},
         "the report file " + poly + "S01.f.poly is a file of the .poly folder " + poly},
        {{"-output", "phd_dir/S01.f.phd.1", "-update", "off"},
         "the report file " + phd + "S01.f.phd.1 is a file of the PHD folder " + phd},
        {{"-inav", "poly_dir/notes"}, "the indel nav file " + poly + "notes.nav is a file of the .poly folder " + poly},
        {{"-output", "tervalion.nav", "-nav"},
         "the nav file " + edit + "tervalion.nav is also the report file"},
        {{"-nav", "sites", "-inav", "edit_dir/./sites"},
         "the indel nav file " + edit + "./sites.nav is also the nav file"},
    };
    const Files before = project.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RunResult result = project.Run(With(kSamples, c.args));
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("ERROR: " + c.refused + "\n" + terminating), std::string::npos) << result.err;
        EXPECT_EQ(project.Files(), before);
    }
}

// Nor may an output replace a chromatogram of the project's chromat_dir/ or
// the rc file that the run loaded, however its path reaches the file (from
// edit_dir/, through "..", through a linked folder); the -nav and -inav files
// no more than the report.
TEST(ProjectFilesTest, OutputsNeverReplaceTheChromatogramsOrTheRcFile)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::string edit = project.Path("edit_dir/");
    const std::string traces = project.Path("chromat_dir/");
    TestSupport::MakeDir(traces);
    WriteFile(traces + "S01.f.ab1", "the trace of S01.f\n");
    WriteFile(traces + "runs.nav", "a file that only looks like a navigation file\n");
    ASSERT_EQ(symlink("chromat_dir", project.Path("traces").c_str()), 0);
    WriteFile(edit + ".tervalionrc", "# the settings of the project\n");
    WriteFile(edit + "settings.nav", "# more settings\n");
    struct Case {
        std::string workDir;
        std::vector<std::string> args;
        std::string refused;    // the end of the message
    };
    const std::string top = project.Path();
    const Case cases[] = {
        {edit, {"-output", "../chromat_dir/S01.f.ab1"},
         "the report file " + edit + "../chromat_dir/S01.f.ab1 is a file of the chromatogram folder " + traces},
        {top, {"-output", "traces/S01.f.ab1"},
         "the report file " + top + "traces/S01.f.ab1 is a file of the chromatogram folder " + traces},
        {top, {"-inav", "./edit_dir/../chromat_dir/runs"},
         "the indel nav file " + top + "./edit_dir/../chromat_dir/runs.nav is a file of the chromatogram folder " +
             traces},
        {edit, {"-output", ".tervalionrc"}, "the report file " + edit + ".tervalionrc is the rc file that the run loaded"},
        {top, {"-rcfile", "edit_dir/settings.nav", "-nav", "settings"},
         "the nav file " + edit + "settings.nav is the rc file that the run loaded"},
    };
    const Files before = project.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        RunOptions options;
        options.workDir = c.workDir;
        const RunResult result = TestSupport::Run(TERVALION_PROGRAM, With(kSamples, c.args), options);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("ERROR: " + c.refused + "\n" + terminating), std::string::npos) << result.err;
        EXPECT_EQ(project.Files(), before);
        EXPECT_EQ(ReadFile(traces + "S01.f.ab1"), "the trace of S01.f\n");
        EXPECT_EQ(ReadFile(traces + "runs.nav"), "a file that only looks like a navigation file\n");
    }
}

// An own CT block of the ACE file that never closes ends the run before any
// PHD file or the report is replaced.
TEST(ProjectFilesTest, TheAceFileIsCheckedBeforeTheFirstFileIsReplaced)
{
    PlantedSnps planted;
    Project project(planted.project);
    std::string ace = ReadFile(project.acePath);
    const int line = CountOf(ace, "\n") + 2;
    ace += "\nCT{\nContig1 polymorphism terValion 150 150 260101:120000\nCOMMENT{\n87\nC}\n";
    WriteFile(project.acePath, ace);
    WriteFile(project.Path("edit_dir/tervalion.out"), "earlier report\n");
    const Files before = project.Files();
    const RunResult result = project.Run(With(kSamples, {"-output", "-nav"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("ERROR: the ACE file " + project.acePath + " ends inside the tag block that begins on line " +
                              std::to_string(line) + "; it stays as it was\n" + terminating),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("Processing the contig"), std::string::npos);
    EXPECT_EQ(project.Files(), before);
}

// A failure after files were replaced ends with a line that says which and
// that a second run or -clear brings them in line: here the ACE write-back
// meets a file size limit that the PHD files and the report stay under.
TEST(ProjectFilesTest, AFailureAfterReplacingFilesSaysWhichWereReplaced)
{
    PlantedSnps planted;
    ProjectSpec spec = planted.project;
    RunTesting::AddForeignTags(spec, 20000);
    Project project(spec);
    const std::string ace = ReadFile(project.acePath);
    ASSERT_GT(ace.size(), 2000000u);
    RunResult result;
    {
        TestSupport::FileSizeLimit limit(1000000);
        result = project.Run(With(kSamples, {"-output"}));
    }
    EXPECT_EQ(result.status, 1);
    const std::string report = project.Path("edit_dir/tervalion.out");
    EXPECT_NE(result.err.find("ERROR: can not write the new text of the ACE file " + project.acePath +
                              ": File too large; it stays as it was\n" + terminating +
                              "Rewritten before the failure: 12 PHD files and the report file " + report +
                              "; a second run, or tervalion -clear, brings them in line with the other files.\n"),
              std::string::npos)
        << result.err;
    // It is the run's last line.
    EXPECT_EQ(result.err.rfind("Rewritten before the failure: "), result.err.rfind('\n', result.err.size() - 2) + 1);
    EXPECT_EQ(ReadFile(project.acePath), ace);
    EXPECT_EQ(CountOf(project.Phd("S02.f"), "SOURCE: terValion"), 2);
}

// What killed runs left: under its lock an updating run removes from the ACE
// and PHD folders the temporary files whose process has ended and that no
// process uses, and puts a file moved aside back when its own name is free;
// every other file stays, and a run that takes no lock touches none.
TEST(ProjectFilesTest, TemporaryFilesOfEndedRunsGoAndMovedFilesComeBack)
{
    PlantedSnps planted;
    Project project(planted.project);
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(getpid());
    const std::string phd = project.Path("phd_dir/");
    const std::string original = ReadFile(phd + "S01.f.phd.1");
    ASSERT_EQ(rename((phd + "S01.f.phd.1").c_str(), (phd + ".tmp" + ended + ".BBBBBB.S01.f.phd.1").c_str()), 0);
    const std::map<std::string, bool> leftovers = {
        {"edit_dir/.tmp" + ended + ".AAAAAA", false},
        {"phd_dir/.tmp" + ended + ".CCCCCC.S02.f.phd.1", false},   // its file stands: the replacement
        {"phd_dir/.tmp" + running + ".DDDDDD", true},              // its process runs
        {"phd_dir/.tmpEEEEEE", true},                              // no process id
        {"phd_dir/.tmp_notes", true},
        {"phd_dir/.tmp" + ended + ".FFFFFF", true},                // in use
        {"poly_dir/.tmp" + ended + ".GGGGGG", true},               // not a folder the run rewrites
    };
    for (const auto& [name, stays] : leftovers)
        WriteFile(project.Path(name), "left behind\n");
    const int inUse = open(project.Path("phd_dir/.tmp" + ended + ".FFFFFF").c_str(), O_RDONLY);
    ASSERT_EQ(flock(inUse, LOCK_SH), 0);

    const Files before = project.Files();
    RunResult result = project.Run(With(kSamples, {"-update", "off"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(project.Files(), before);

    result = project.Run(kSamples);
    close(inUse);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Put back " + phd + "S01.f.phd.1, which an ended run had moved aside\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Removed 1 temporary file of ended runs from " + project.Path("edit_dir/") + "\n"),
              std::string::npos);
    EXPECT_NE(result.err.find("Removed 1 temporary file of ended runs from " + phd + "\n"), std::string::npos);
    for (const auto& [name, stays] : leftovers)
        EXPECT_EQ(TestSupport::FileExists(project.Path(name)), stays) << name;
    EXPECT_FALSE(TestSupport::FileExists(phd + ".tmp" + ended + ".BBBBBB.S01.f.phd.1"));
    // The file put back was read and tagged like the others.
    const std::string tagged = ReadFile(phd + "S01.f.phd.1");
    EXPECT_EQ(tagged.substr(0, tagged.find("END_DNA")), original.substr(0, original.find("END_DNA")));
    EXPECT_EQ(CountOf(tagged, "SOURCE: terValion"), 2);
}

// A run killed while it rewrites the PHD files, or the ACE file, leaves the
// temporary file it was writing; the next run removes it.
TEST(ProjectFilesTest, TheRunAfterAKillRemovesWhatTheKilledRunLeft)
{
    PlantedSnps planted;
    const struct {
        const char* folder;
        int chosen;     // the temporary file of the folder killed at, from 0
    } cases[] = {{"phd_dir", 0}, {"phd_dir", 5}, {"edit_dir", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + ", file " + std::to_string(c.chosen));
        Project project(planted.project);
        RunResult result = project.RunEntry(kSamples, [&](Tervalion::Application&) {
            AtTemporaryFile(c.folder, c.chosen, FileCallFaults::SignalSelf(SIGKILL));
        });
        ASSERT_EQ(result.status, 128 + SIGKILL) << result.err;
        const std::vector<std::string> left = RunTesting::TemporaryFiles(project);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind(std::string(c.folder) + "/", 0), 0u) << left[0];
        result = project.Run(kSamples);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("Removed 1 temporary file of ended runs from " + project.Path(c.folder) + "/\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(RunTesting::TemporaryFiles(project), std::vector<std::string>{});
        EXPECT_FALSE(TestSupport::FileExists(project.Path(kLock)));
    }
}
