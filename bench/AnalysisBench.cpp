// The analysis benchmark: generates projects and measures the analysis on
// them beside other commands.
//
//   analysis_bench generate DIR [CONTIGS READS LENGTH]
//       writes a project of CONTIGS contigs of READS reads of LENGTH bases
//       (default 1 x 2000 x 700) into DIR, with realistic trace data
//   analysis_bench load DIR
//       reads every contig of DIR's ACE file and loads every read (bases,
//       clip, PHD and .poly data), holding them all, as the in-memory
//       pipeline does
//   analysis_bench stream DIR
//       the same, but each read is let go once it is loaded, as the
//       streaming pipeline (the default) lets its reads go
//   analysis_bench analyse DIR [streaming|in-memory] [indel]
//       reads the contigs of DIR's ACE file one by one, as the driver does,
//       and runs the whole contig analysis on each without rewriting any
//       file, with the streaming pipeline (the default) or the in-memory
//       one; with indel also the indel search (-indel 15)
//   analysis_bench measure COMMAND [ARGS...]
//       runs COMMAND with its output dropped and prints its wall time and
//       peak memory
//
// The run-loader-bench and run-analysis-bench scripts drive these steps.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Application.h"
#include "Contig.h"
#include "ContigPrefetch.h"
#include "Options.h"
#include "ProjectGenerator.h"
#include "Sequence.h"
#include "StringPredicate.h"

namespace {

int Usage()
{
    std::cerr << "usage: analysis_bench generate DIR [CONTIGS READS LENGTH]\n"
                 "       analysis_bench load DIR\n"
                 "       analysis_bench stream DIR\n"
                 "       analysis_bench analyse DIR [streaming|in-memory] [indel]\n"
                 "       analysis_bench measure COMMAND [ARGS...]\n";
    return 2;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Traces as a converter makes them from real chromatograms: uneven peak
// spacing and heights, and a second peak under some bases.
TestSupport::TraceModel RealisticTraces()
{
    TestSupport::TraceModel model;
    model.peakSpacing = 13;
    model.peakJitter = 3;
    model.minQuality = 8;
    model.maxQuality = 62;
    model.amplitude = 1200;
    model.amplitudeSpread = 0.5;
    model.background = 80;
    model.secondPeakRate = 0.05;
    return model;
}

int Generate(const std::string& folder, int contigs, int reads, int length)
{
    TestSupport::ProjectGenerator generator(20240601);
    TestSupport::ProjectSpec project;
    project.aceName = "bench.ace";
    // Reads overlap by about half their length along the consensus.
    const int consensusLength = length + (reads - 1) * 5;
    for (int c = 1; c <= contigs; ++c)
        project.contigs.push_back(
            generator.RandomContig("contig" + std::to_string(c), consensusLength, reads, length, RealisticTraces()));
    const std::string ace = TestSupport::ProjectGenerator::Write(project, folder);
    std::cout << "generated " << ace << ": " << contigs << " contig(s) of " << reads << " reads of " << length
              << " bases" << std::endl;
    return 0;
}

// The one ACE file of the project's edit_dir/.
std::string AceFileOf(const std::string& folder)
{
    const std::string editDir = folder + "/edit_dir";
    DIR* dir = opendir(editDir.c_str());
    std::string found;
    if (dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ace") == 0)
                found = editDir + "/" + name;
        }
        closedir(dir);
    }
    return found;
}

// The start-up options, a run context whose folders are the project's and a
// reader of its ACE file that selects every read.
struct ProjectRun {
    Tervalion::Options options;
    Tervalion::AnalysisRun run;
    Tervalion::StringTrue selector;
    std::unique_ptr<Tervalion::AceFileReader> reader;

    // False, after a message, when the project has no ACE file.
    bool Open(const std::string& folder)
    {
        Tervalion::Application::AssignStartUpValues(options);
        run.options = &options;
        run.aceFile = AceFileOf(folder);
        run.phdDir = (folder + "/phd_dir/").c_str();
        run.polyDir = (folder + "/poly_dir/").c_str();
        if (run.aceFile.empty()) {
            std::cerr << "no ACE file in " << folder << "/edit_dir\n";
            return false;
        }
        reader.reset(new Tervalion::AceFileReader(run.aceFile, &options, &run, &selector));
        return true;
    }
};

// One line of results with the process's peak memory so far.
void Report(const std::string& step, long reads, long bases, double seconds)
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::cout << step << ": " << reads << " reads, " << bases << " bases in " << seconds << " s, peak memory "
              << usage.ru_maxrss / 1024 << " MiB" << std::endl;
}

int Load(const std::string& folder, bool stream)
{
    ProjectRun project;
    if (!project.Open(folder))
        return 1;
    Tervalion::AnalysisRun& run = project.run;

    // The readers' messages would only measure the terminal.
    std::cerr.setstate(std::ios::failbit);
    const auto start = std::chrono::steady_clock::now();
    long reads = 0;
    long bases = 0;
    std::vector<std::unique_ptr<Tervalion::Contig>> contigs;
    for (const Tervalion::ContigIndexEntry& entry : project.reader->ReadContigIndex()) {
        contigs.push_back(project.reader->ReadContig(entry));
        Tervalion::Contig& contig = *contigs.back();
        if (stream) {
            // Each read leaves the contig and is deleted once loaded.
            contig.readsByName.clear();
            while (!contig.empty()) {
                std::unique_ptr<Tervalion::Sequence> read(contig.front());
                contig.pop_front();
                run.LoadReadData(&contig, read.get());
                ++reads;
                bases += read->length;
            }
            continue;
        }
        for (Tervalion::Sequence* read : contig) {
            run.LoadReadData(&contig, read);
            ++reads;
            bases += read->length;
        }
    }
    const double seconds = Seconds(start);
    std::cerr.clear();
    Report(stream ? "stream" : "load", reads, bases, seconds);
    return 0;
}

// The contigs one at a time, as the driver takes them: read (ahead, on a
// thread of their own, with their reads), analysed without updating any
// file, deleted.
int Analyse(const std::string& folder, bool streaming, bool indel)
{
    ProjectRun project;
    if (!project.Open(folder))
        return 1;
    project.options.updateFiles = false;
    project.options.lowMemory = streaming;
    project.options.indelOn = indel;
    project.options.maxIndelLength = 15;
    std::cerr.setstate(std::ios::failbit);
    const auto start = std::chrono::steady_clock::now();
    long reads = 0;
    long bases = 0;
    long sites = 0;
    const std::vector<Tervalion::ContigIndexEntry> index = project.reader->ReadContigIndex();
    Tervalion::ContigPrefetch prefetch(project.run, *project.reader, index);
    for (std::size_t i = 0; i < index.size(); ++i) {
        std::unique_ptr<Tervalion::Contig> contig = prefetch.NextContig();
        contig->Process(project.options);
        for (Tervalion::Sequence* read : *contig) {
            ++reads;
            bases += read->length;
        }
        sites += static_cast<long>(contig->snpSites.size());
    }
    const double seconds = Seconds(start);
    std::cerr.clear();
    Report(std::string(streaming ? "analyse, streaming" : "analyse, in memory") + (indel ? ", indel" : ""), reads,
           bases, seconds);
    std::cout << "  " << sites << " SNP sites" << std::endl;
    return 0;
}

int Measure(char** command)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    int status = 0;
    rusage usage;
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 1;
    }
    const double seconds = Seconds(start);
    const std::string name = command[0];
    std::printf("%-16s %8.3f s  %8ld MiB peak  (exit %d)\n", name.substr(name.rfind('/') + 1).c_str(), seconds,
                usage.ru_maxrss / 1024, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string step = argv[1];
    if (step == "generate" && (argc == 3 || argc == 6)) {
        const int contigs = argc == 6 ? std::atoi(argv[3]) : 1;
        const int reads = argc == 6 ? std::atoi(argv[4]) : 2000;
        const int length = argc == 6 ? std::atoi(argv[5]) : 700;
        if (contigs < 1 || reads < 1 || length < 1)
            return Usage();
        return Generate(argv[2], contigs, reads, length);
    }
    if ((step == "load" || step == "stream") && argc == 3)
        return Load(argv[2], step == "stream");
    if (step == "analyse" && argc >= 3 && argc <= 5) {
        const std::string pipeline = argc >= 4 ? argv[3] : "streaming";
        const bool indel = argc == 5 && std::string(argv[4]) == "indel";
        if ((pipeline != "streaming" && pipeline != "in-memory") || (argc == 5 && !indel))
            return Usage();
        return Analyse(argv[2], pipeline == "streaming", indel);
    }
    if (step == "measure")
        return Measure(argv + 2);
    return Usage();
}
