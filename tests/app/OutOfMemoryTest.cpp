// A run that runs out of memory after it has rewritten files: it says that
// it is out of memory, then which files it replaced before, and ends
// abnormally, whichever thread's allocation failed. The failure is injected
// where a read's load begins (readLoadHook), on the thread that loads it;
// the whole program runs in a child process, its messages into a file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "ContigWorkers.h"
#include "PlantedProjects.h"
#include "ProjectGenerator.h"
#include "ReadLoader.h"
#include "RunTesting.h"
#include "Sequence.h"
#include "TestSupport.h"

using RunTesting::Project;
using TestSupport::PlantedSnps;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;

namespace {

// The read whose load runs out of memory, the thread of the driver, and
// whether the load that failed ran on another thread.
std::string failingRead;
std::thread::id driverThread;
std::atomic<bool> failedOnHelper{false};

void RunOutOfMemoryAtTheFailingRead(const Tervalion::Sequence& read)
{
    if (read.name != failingRead)
        return;
    failedOnHelper = std::this_thread::get_id() != driverThread;
    throw std::bad_alloc();
}

struct Outcome {
    int status = -1;        // 3: the allocation failure left Application::Run, as it leaves main
    std::string err;
    bool onHelper = false;
};

// tervalion with args in project, in a child process (on one processor
// when alone), its load of read running out of memory.
Outcome RunOutOfMemory(const Project& project, const std::string& read, std::vector<std::string> args, bool alone)
{
    const std::string errPath = project.Path("err.txt");
    const std::string flagPath = project.Path("helper.txt");
    TestSupport::TempDir home;
    Outcome outcome;
    outcome.status = TestSupport::RunInChild([&] {
        std::unique_ptr<TestSupport::BoundToProcessors> bound;
        if (alone)
            bound = std::make_unique<TestSupport::BoundToProcessors>(1);
        if (chdir(project.dir.Path().c_str()) != 0)
            return 126;
        setenv("PWD", project.dir.Path().c_str(), 1);
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("TERVALION_PATH");
        failingRead = read;
        driverThread = std::this_thread::get_id();
        Tervalion::readLoadHook = RunOutOfMemoryAtTheFailingRead;
        args.insert(args.begin(), "tervalion");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The streams are set up by the program's start-up first.
        Tervalion::Application application;
        std::ofstream errFile(errPath);
        std::ofstream report(project.Path("report.txt"));
        std::cerr.rdbuf(errFile.rdbuf());
        std::cout.rdbuf(report.rdbuf());
        int status;
        try {
            status = application.Run(static_cast<int>(args.size()), argv.data());
        } catch (const std::bad_alloc&) {
            status = 3;
        }
        std::ofstream(flagPath) << (failedOnHelper ? "helper" : "driver");
        errFile.flush();
        report.flush();
        return status;
    });
    outcome.err = TestSupport::ReadFile(errPath);
    outcome.onHelper = TestSupport::ReadFile(flagPath) == "helper";
    return outcome;
}

const std::string outOfMemory = "Error: terValion is out of memory! (std::bad_alloc)\n";
const std::string note = "Rewritten before the failure: 12 PHD files; a second run, or tervalion -clear, "
                         "brings them in line with the other files.\n";

// The planted SNPs' contig (whose twelve PHD files the run rewrites) and a
// second contig of reads; the first read of the second by start fails.
ProjectSpec TwoContigs(int secondReads)
{
    PlantedSnps planted;
    ProjectSpec spec = planted.project;
    ProjectGenerator generator(3);
    spec.contigs.push_back(generator.RandomContig("second", 400, secondReads, 300));
    return spec;
}

TEST(OutOfMemory, TheNoteOfTheRewrittenFilesComesAfterTheMessageAndBeforeTheAbnormalEnd)
{
    struct Case {
        const char* what;
        int secondReads;        // more than 200: read ahead by a thread of its own
        std::vector<std::string> args;
        bool alone;             // on one processor: no thread besides the driver's
    };
    const Case cases[] = {
        {"on the driver's thread, with indels", 12, {"-source", "1", "3", "-indel", "15"}, true},
        {"on the read-ahead's thread", 210, {"-source", "1", "3"}, false},
        {"with the contig workers", 12, {"-source", "1", "3"}, false},
    };
    const bool threads = Tervalion::ContigWorkers::WorkersAvailable() > 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.alone && !threads)
            continue;
        const ProjectSpec spec = TwoContigs(c.secondReads);
        const Project project(spec);
        const Outcome outcome = RunOutOfMemory(project, spec.contigs[1].reads.front().name, c.args, c.alone);
        EXPECT_EQ(outcome.status, 3) << outcome.err;
        const std::size_t at = outcome.err.find(outOfMemory);
        ASSERT_NE(at, std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.substr(at), outOfMemory + note);
        if (c.secondReads > 200) {
            EXPECT_TRUE(outcome.onHelper);
        }
        // The planted contig's files hold the new tags.
        EXPECT_EQ(RunTesting::CountOf(project.Phd("S02.f"), "SOURCE: terValion"), 2);
    }
}

}  // namespace
