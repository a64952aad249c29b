// The converter with helper threads: a run on every processor it may use
// gives what a run bound to one processor gives (files, messages, progress
// lines, exit status), and signals while several traces are under way leave
// only complete files.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "ConverterProject.h"
#include "TestSupport.h"
#include "TraceFixtures.h"
#include "WorkerThread.h"

using namespace ConverterProject;
using namespace TestSupport;
using namespace TraceFixtures;

namespace {

// While it lives, the test's thread, and so every program it starts, may run
// on one processor only.
class BoundToOneProcessor {
public:
    BoundToOneProcessor()
    {
        EXPECT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
        int first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    ~BoundToOneProcessor() { EXPECT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0); }
    BoundToOneProcessor(const BoundToOneProcessor&) = delete;
    BoundToOneProcessor& operator=(const BoundToOneProcessor&) = delete;

private:
    cpu_set_t saved;
};

// A trace of calls calls whose samples and qualities vary with seed, so
// that every trace of a project has outputs of its own.
Trace VariedTrace(std::size_t calls, int seed)
{
    Trace trace = LongTrace(calls);
    for (std::size_t b = 0; b < calls; ++b) {
        trace.qualities[b] = static_cast<std::uint8_t>(10 + (seed * 7 + b * 13) % 50);
        const int k = std::string("ACGT").find(trace.letters[b]);
        trace.channels[k][trace.peaks[b]] = static_cast<std::uint16_t>(300 + (seed * 31 + b * 17) % 900);
        trace.channels[(k + 1) % 4][trace.peaks[b] + 1] = static_cast<std::uint16_t>((seed + b) % 200);
    }
    trace.callMethod = "method " + std::to_string(seed);
    return trace;
}

// The outputs of a run: every name in phd_dir/ and poly_dir/ (hidden ones
// too) with its text, the TIME line of PHD files left out.
std::map<std::string, std::string> Outputs(const Project& project)
{
    std::map<std::string, std::string> files;
    for (const char* folder : {"phd_dir", "poly_dir"}) {
        for (const std::string& name : Entries(project.dir / folder)) {
            const std::string path = project.dir / (std::string(folder) + "/" + name);
            struct stat info;
            if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                files[std::string(folder) + "/" + name] = "(folder)";
                continue;
            }
            bool timeFound = false;
            const std::string text = ReadFile(path);
            files[std::string(folder) + "/" + name] =
                std::string(folder) == "phd_dir" ? WithoutTime(text, &timeFound) : text;
        }
    }
    return files;
}

// Outputs from before the run: a PHD file that makes its trace be skipped,
// and a folder where a PHD file would go, which no rename can replace.
void ResetOutputs(const Project& project)
{
    for (const char* folder : {"phd_dir", "poly_dir"}) {
        const std::string path = project.dir / folder;
        ASSERT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
        MakeDir(path);
    }
    WriteFile(project.Phd("e_kept"), "kept from before\n");
    MakeDir(project.Phd("j_folder"));
    WriteFile(project.Phd("j_folder") + "/inside", "x");
}

const Trace kFirst = VariedTrace(70, 1);
const Trace kSecond = VariedTrace(90, 2);

// Every kind of entry the run treats in its own way, between ordinary traces
// of different lengths, plain and compressed, so that the traces a helper
// finishes early wait for those before them.
void FillProject(const Project& project)
{
    project.Add("a_big.scf", MakeScf(VariedTrace(4000, 3), '3', 2));
    // Entries that give one read name: the first is converted, then the
    // second is skipped (or, with -o, replaces it).
    project.Add("b_dup.ab1", MakeAbif(kFirst, "GATC", false));
    project.Add("b_dup.scf", MakeScf(kSecond, '2', 2));
    project.Add("c_dup.scf", MakeScf(kFirst, '3', 1));
    project.Add("c_dup.scf.gz", Gzip(MakeScf(kSecond, '2', 2)));
    project.Add("d_bad.ab1", "no trace at all");   // so the next one is converted
    project.Add("d_bad.scf", MakeScf(kSecond, '3', 2));
    project.Add("e_kept.scf", MakeScf(kFirst, '2', 2));
    Trace low = VariedTrace(70, 4);
    for (auto& quality : low.qualities) quality = 5;
    project.Add("f_low.scf", MakeScf(low, '2', 2));
    Trace gate = VariedTrace(70, 5);
    gate.qualities[45] = 0;
    project.Add("g_gate.ab1.gz", Gzip(MakeAbif(gate, "ACGT", true)));
    project.Add("h_text.scf.gz", Gzip("just words"));
    project.Add("i_name x.scf", MakeScf(kFirst, '2', 2));
    project.Add("j_folder.scf", MakeScf(kFirst, '2', 2));
    for (int i = 0; i < 40; ++i) {
        const Trace trace = VariedTrace(60 + (i * 37) % 700, 10 + i);
        const std::string name = "k" + std::to_string(10 + i);
        if (i % 3 == 0)
            project.Add(name + ".ab1.gz", Gzip(MakeAbif(trace, "TCAG", i % 2 == 0)));
        else if (i % 3 == 1)
            project.Add(name + ".scf", MakeScf(trace, i % 2 == 0 ? '3' : '2', 2));
        else
            project.Add(name + ".ab1", MakeAbif(trace, "ACGT", false));
    }
}

TEST(ParallelConversionTest, EveryProcessorGivesWhatOneProcessorGives)
{
    Project project;
    FillProject(project);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string dupRead;    // a read name that two entries give
        const Trace* dup;       // the trace whose outputs it ends with
        std::size_t phdNames;   // names in phd_dir/ after the run
    };
    const std::vector<Case> cases = {
        {{}, 0, "b_dup", &kFirst, 46},
        {{"-o"}, 1, "b_dup", &kSecond, 46},
        {{"-nostrip"}, 0, "c_dup.scf", &kFirst, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no flags" : c.args[0]);
        ResetOutputs(project);
        RunResult single;
        {
            BoundToOneProcessor bound;
            single = project.Convert(c.args);
        }
        const std::map<std::string, std::string> singleFiles = Outputs(project);
        ResetOutputs(project);
        const RunResult parallel = project.Convert(c.args);
        EXPECT_EQ(parallel.status, single.status);
        EXPECT_EQ(parallel.err, single.err);
        EXPECT_EQ(parallel.out, single.out);
        EXPECT_EQ(Outputs(project), singleFiles);

        // The run met what the project holds.
        EXPECT_EQ(single.status, c.status) << single.err;
        EXPECT_NE(single.err.find(InvalidTrace(project.Chromat("d_bad.ab1"))), std::string::npos);
        EXPECT_NE(single.err.find(InvalidTrace(project.Chromat("h_text.scf.gz"))), std::string::npos);
        EXPECT_NE(single.err.find("ERROR: invalid trace file name i_name x.scf - skipping.\n"),
                  std::string::npos);
        EXPECT_EQ(single.out, MissingQuality(project.Chromat("f_low.scf")) +
                                  MissingQuality(project.Chromat("g_gate.ab1")));
        bool timeFound = false;
        EXPECT_EQ(WithoutTime(ReadFile(project.Phd(c.dupRead)), &timeFound),
                  ExpectedPhd(c.dupRead, *c.dup, c.dup->callMethod,
                              static_cast<std::uint32_t>(c.dup->channels[0].size())));
        EXPECT_EQ(project.PhdFiles().size(), c.phdNames);
    }
    if (Tervalion::HelperThreadsAvailable(2, 8) == 0)
        std::cout << "No helper threads on the processors this test may use: both runs went one "
                     "trace after another.\n";
}

// A gunzip that notes its process in GUNZIP_PIDS and does the work of the
// real one, but for the traces t<number> from GUNZIP_WAIT_FROM on: it notes
// those in GUNZIP_WAITING too and then waits for good, reading a FIFO that
// nothing is written to. The run stops at the first of them, its
// decompression under way, and helpers stop at the next ones.
void WriteWaitingGunzip(const TempDir& tools)
{
    WriteGunzip(tools, "echo $$ >> \"$GUNZIP_PIDS\"\n"
                       "number=${3##*/t}\n"
                       "number=${number%%.*}\n"
                       "if [ \"$number\" -ge \"$GUNZIP_WAIT_FROM\" ]; then\n"
                       "    echo $$ >> \"$GUNZIP_WAITING\"\n"
                       "    @WAIT@\n"
                       "fi\n"
                       "PATH=\"$REAL_PATH\" exec gunzip \"$@\"\n");
}

// SIGTERM, SIGKILL and SIGINT in fresh and overwriting runs stopped at
// different traces, while helpers read the traces after them and
// compressed ones are being decompressed: every file under its own name is
// whole, the old text or the complete new one, and every PHD file stands
// beside the .poly file of its own conversion. SIGTERM and SIGINT also leave
// no temporary file, in the project or in TMPDIR; no signal leaves a
// decompressor running.
TEST(ParallelConversionTest, SignalsWhileSeveralTracesAreUnderWayLeaveOnlyCompleteFiles)
{
    Project project;
    for (int i = 0; i < 48; ++i) {
        const Trace trace = VariedTrace(200 + (i * 23) % 600, i);
        const std::string name = "t" + std::to_string(10 + i);
        if (i % 2 == 0)
            project.Add(name + ".scf.gz", Gzip(MakeScf(trace, '3', 2)));
        else
            project.Add(name + ".ab1", MakeAbif(trace, "ACGT", false));
    }
    TempDir tools;
    WriteWaitingGunzip(tools);
    const std::string path = std::getenv("PATH");
    RunOptions base;
    const std::string pids = tools / "pids";
    const std::string waiting = tools / "waiting";
    base.env = {{"PATH", tools.Path() + ":" + path}, {"REAL_PATH", path}, {"TMPDIR", project.dir / "tmp"},
                {"GUNZIP_PIDS", pids}, {"GUNZIP_WAITING", waiting}, {"GUNZIP_WAIT_FROM", "100"}};
    base.workDir = project.dir.Path();
    const RunResult whole = TestSupport::Run(CORVANE_PROGRAM, {}, base);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::map<std::string, std::string> complete = Outputs(project);
    ASSERT_EQ(complete.size(), 96u);
    unlink(pids.c_str());

    const int signals[] = {SIGTERM, SIGKILL, SIGINT};
    for (int round = 0; round < 12; ++round) {
        const int signalNumber = signals[round % 3];
        const bool overwrite = round % 2 == 1;
        // The first trace whose decompression waits: a compressed one (even
        // index) after 1 to 40 others.
        const int first = (1 + round * 7 % 40 + 1) / 2 * 2;
        SCOPED_TRACE("signal " + std::to_string(signalNumber) + (overwrite ? ", -o" : ", fresh") +
                     ", stopped at t" + std::to_string(10 + first));
        for (const char* folder : {"phd_dir", "poly_dir", "tmp"}) {
            ASSERT_EQ(std::system(("rm -rf '" + project.dir / folder + "'").c_str()), 0);
            MakeDir(project.dir / folder);
        }
        if (overwrite) {
            for (const auto& [name, text] : complete) WriteFile(project.dir / name, "old " + name + "\n");
        }
        RunOptions options = base;
        options.env["GUNZIP_WAIT_FROM"] = std::to_string(10 + first);
        options.signalNumber = signalNumber;
        options.signalWhen = [&waiting] { return FileExists(waiting) && !Lines(ReadFile(waiting)).empty(); };
        const RunResult result = TestSupport::Run(CORVANE_PROGRAM, overwrite ? Names{"-o"} : Names{}, options);
        EXPECT_EQ(result.status, 128 + signalNumber) << result.err;

        const bool tidied = signalNumber != SIGKILL;
        const std::map<std::string, std::string> outputs = Outputs(project);
        for (const auto& [name, text] : outputs) {
            if (name.find("/.") != std::string::npos) {
                EXPECT_FALSE(tidied) << "temporary file " << name;
                continue;
            }
            const auto found = complete.find(name);
            ASSERT_NE(found, complete.end()) << name;
            EXPECT_TRUE(text == found->second || (overwrite && text == "old " + name + "\n"))
                << name << " is not whole: " << text.size() << " bytes";
            if (name.rfind("phd_dir/", 0) == 0) {
                const std::string poly = "poly_dir/" + name.substr(8, name.size() - 8 - 6) + ".poly";
                const auto beside = outputs.find(poly);
                ASSERT_NE(beside, outputs.end()) << name << " has no .poly file";
                EXPECT_EQ(text == found->second, beside->second == complete.at(poly))
                    << name << " stands beside the .poly file of another conversion";
            }
        }
        if (tidied) {
            EXPECT_EQ(Entries(project.dir / "tmp"), Names{});
        }
        // No decompressor goes on alone.
        for (const std::string& pid : Lines(ReadFile(pids))) {
            if (!Ends(pid)) {
                ADD_FAILURE() << "gunzip " << pid << " outlived the converter";
                kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
            }
        }
        unlink(pids.c_str());
        unlink(waiting.c_str());
    }
}

}  // namespace
