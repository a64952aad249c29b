// Application::ProcessAssembly: the spine of a run. It sets the run up, then
// either clears the program's own tags or reads the assembly contig by
// contig, has each analysed and reported, and at the end writes the report's
// footer, closes the navigation files and writes the tags back into the ACE
// file. At most one contig is in memory at a time; what outlives a contig is
// its summary for the write-back. Every pass after the index pass reads the
// ACE file that the index pass opened (AnalysisRun::aceInput): a run beside
// one that replaces the file reads the old file whole.
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Application.h"
#include "BadRegexp.h"
#include "Contig.h"
#include "ContigIndexEntry.h"
#include "ContigPrefetch.h"
#include "ContigSummary.h"
#include "ContigWorkers.h"
#include "NormalOutFile.h"
#include "ParseError.h"
#include "ReMatcher.h"
#include "ReadWorkers.h"
#include "String.h"
#include "StringPredicate.h"
#include "XMLOutFile.h"

namespace Tervalion {

namespace {

// The read selector of -group: every read without a pattern, else the reads
// whose names the extended regular expression matches.
std::unique_ptr<StringPredicate> MakeReadSelector(const std::string& pattern)
{
    if (pattern.empty())
        return std::make_unique<StringTrue>();
    try {
        return std::make_unique<ReMatcher>(pattern);
    } catch (const BadRegexp& error) {
        std::cerr << "error: invalid regular expression `" << error.GetPattern()
                  << "' as argument to -group flag" << '\n';
        throw 1;
    }
}

// The index pass: the contig index, the ACE file checked whole and its reads
// listed. A malformed file ends the run before anything is written.
std::vector<ContigIndexEntry> ReadIndex(AceFileReader& aceReader)
{
    try {
        return aceReader.ReadContigIndex();
    } catch (const ParseError& error) {
        std::cerr << "Error while reading the ace file:" << error.what() << '\n';
        throw 1;
    }
}

// The contigs of the index in order, read and, where the run allows it,
// analysed ahead on threads of their own: on a machine of more than two
// processors, the large contigs through the read-ahead, whose thread reads
// the next contig and the next reads while the driver's thread analyses,
// and the small ones (no more reads than get helpers) through the contig
// workers, which read and analyse several at once; otherwise each contig is
// read when its turn comes. What a contig brings (messages, errors) is
// printed or thrown when the driver takes it.
class ContigSource {
public:
    ContigSource(AnalysisRun& run, const AceFileReader& ace, const std::vector<ContigIndexEntry>& index,
                 const Options& options)
        : ace(ace), index(index)
    {
        const int workers = ContigWorkers::WorkersAvailable();
        if (workers == 0)
            return;
        auto isSmall = [](const ContigIndexEntry& entry) {
            return static_cast<std::size_t>(entry.placements) <= ReadWorkers::kReadsForHelpers;
        };
        const bool allSmall = std::all_of(index.begin(), index.end(), isSmall);
        std::vector<ContigIndexEntry> small;
        toWorkers.resize(index.size());
        for (std::size_t i = 0; i < index.size(); ++i) {
            toWorkers[i] = WorkersMayAnalyse(options, allSmall) && isSmall(index[i]);
            (toWorkers[i] ? small : large).push_back(index[i]);
        }
        prefetch = std::make_unique<ContigPrefetch>(run, ace, large);
        if (!small.empty()) {
            contigWorkers = std::make_unique<ContigWorkers>(
                run, ace, std::move(small), [&options](Contig& contig) { contig.Process(options); }, workers);
        }
    }

    // The next contig; analysed tells whether it comes analysed already.
    std::unique_ptr<Contig> Next(bool& analysed)
    {
        const std::size_t i = taken++;
        analysed = false;
        if (!prefetch)
            return ace.ReadContig(index.at(i));
        if (!toWorkers.at(i))
            return prefetch->NextContig();
        std::unique_ptr<Contig> contig = contigWorkers->Next();
        analysed = !contig->empty();
        return contig;
    }

private:
    // Where the analysis draws random numbers (the indel loci), it runs on
    // the driver's thread, contig after contig. The PHD files that the
    // streaming pipeline rewrites are rewritten by the driver's thread for
    // the contig workers too, but a file that reads of the read-ahead's
    // contigs and of the workers' both name could be read before its
    // rewrite: with such rewrites the workers take every contig or none.
    static bool WorkersMayAnalyse(const Options& options, bool allSmall)
    {
        return !options.indelOn && (allSmall || !(options.updateFiles && options.lowMemory));
    }

    const AceFileReader& ace;
    const std::vector<ContigIndexEntry>& index;
    std::size_t taken = 0;
    std::vector<bool> toWorkers;        // per entry: analysed by the contig workers
    std::vector<ContigIndexEntry> large;    // the entries of the read-ahead
    // The read-ahead passes the workers' loads on to them, so it outlives them.
    std::unique_ptr<ContigPrefetch> prefetch;
    std::unique_ptr<ContigWorkers> contigWorkers;
};

ContigSummary Summarise(const Contig& contig)
{
    return ContigSummary{contig.consensus.name, contig.snpSites, contig.microsatellites,
                         contig.indelSites};
}

}  // namespace

void Application::ProcessAssembly(int argc, char** argv)
{
    // Released last, after everything below: its destruction closes the report file.
    AnalysisRun run;
    try {
        ProcessAssemblyIn(run, argc, argv);
    } catch (...) {
        // A run that fails after replacing some files says which; out of
        // memory, the note may not be composed, and the failure still ends it.
        try {
            closingNote = run.RewrittenNote();
        } catch (const std::bad_alloc&) {
            closingNote.clear();
        }
        throw;
    }
}

void Application::ProcessAssemblyIn(AnalysisRun& run, int argc, char** argv)
{
    // "-rcfile" and its file are taken out; every other argument goes to the
    // flag parser, each followed by one blank.
    String flags;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-rcfile") {
            if (i + 1 >= argc) {
                std::cerr << "Error: `-rcfile' requires a single argument" << '\n';
                throw 1;
            }
            globalOptions.rcFile = argv[++i];
        } else {
            flags.AppendWord(argv[i]);
        }
    }

    run.ApplyRcFile(&globalOptions);
    // After the rc file, so that the command line wins.
    globalOptions.ParseFlags(String("COMMAND LINE "), flags);
    run.SetUpPaths();

    if (globalOptions.clearTags) {
        // Clearing leaves the files of reads that the analysis would not
        // read as theirs; the index pass lists the reads (every one of them).
        const StringTrue everyRead;
        AceFileReader everyReadOfTheFile(run.aceFile, &globalOptions, &run, &everyRead);
        ReadIndex(everyReadOfTheFile);
        if (afterIndexPass)
            afterIndexPass();
        run.ClearOwnTags();
        return;
    }

    std::unique_ptr<StringPredicate> selector = MakeReadSelector(globalOptions.groupRegex);
    AceFileReader aceReader(run.aceFile, &globalOptions, &run, selector.get());
    const std::vector<ContigIndexEntry> index = ReadIndex(aceReader);
    if (afterIndexPass)
        afterIndexPass();
    // What the ACE write-back at the end can find out now, before the
    // analysis rewrites the first PHD file.
    run.CheckAceFileRewritable();

    // From here on the contig passes and the loads of the reads, and the
    // analysis of small contigs, may run ahead on threads of their own.
    ContigSource contigs(run, aceReader, index, globalOptions);

    std::unique_ptr<OutFile<char>> writer;
    if (globalOptions.xmlOutput)
        writer = std::make_unique<XMLOutFile>(run.report, &globalOptions, &run);
    else
        writer = std::make_unique<NormalOutFile>(run.report, &globalOptions, &run);
    writer->WriteHeader();

    run.OpenNavFile();
    run.OpenIndelNavFile();

    std::vector<ContigSummary> summaries;
    for (std::size_t i = 0; i < index.size(); ++i) {
        bool analysed = false;
        std::unique_ptr<Contig> contig = contigs.Next(analysed);
        if (contig->empty()) {
            std::cerr << "warning: contig `" << contig->consensus.name
                      << "' contains no reads - skipping." << '\n';
            continue;
        }
        if (!analysed)
            contig->Process(globalOptions);
        writer->WriteContig(*contig);
        run.WriteNavRegions(*contig);
        run.WriteIndelNavRegions(*contig);
        summaries.push_back(Summarise(*contig));
        // The contig, its reads and their data go before the next is read.
    }

    writer->WriteFooter();
    // Only a report closed complete takes the place of an earlier one.
    writer->Close();
    if (globalOptions.outputToFile)
        run.rewritten.outputs.push_back(std::string("report file ") + run.outputPath.data);
    run.CloseNavFile();
    if (globalOptions.navOn)
        run.rewritten.outputs.push_back(std::string("nav file ") + run.navPath.data);
    run.CloseIndelNavFile();
    if (globalOptions.indelNavOn)
        run.rewritten.outputs.push_back(std::string("indel nav file ") + run.indelNavPath.data);
    run.UpdateAceFile(summaries);
}

}  // namespace Tervalion
