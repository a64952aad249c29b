// Application::ProcessAssembly: the spine of a run. It sets the run up, then
// either clears the program's own tags or reads the assembly contig by
// contig, has each analysed and reported, and at the end writes the report's
// footer, closes the navigation files and writes the tags back into the ACE
// file. At most one contig is in memory at a time; what outlives a contig is
// its summary for the write-back.
#include <cstddef>
#include <iostream>
#include <memory>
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
#include "NormalOutFile.h"
#include "ParseError.h"
#include "ReMatcher.h"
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
std::vector<ContigIndexEntry> ReadIndex(const AceFileReader& aceReader)
{
    try {
        return aceReader.ReadContigIndex();
    } catch (const ParseError& error) {
        std::cerr << "Error while reading the ace file:" << error.what() << '\n';
        throw 1;
    }
}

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
        // A run that fails after replacing some files says which.
        closingNote = run.RewrittenNote();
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
        ReadIndex(AceFileReader(run.aceFile, &globalOptions, &run, &everyRead));
        run.ClearOwnTags();
        return;
    }

    std::unique_ptr<StringPredicate> selector = MakeReadSelector(globalOptions.groupRegex);
    AceFileReader aceReader(run.aceFile, &globalOptions, &run, selector.get());
    const std::vector<ContigIndexEntry> index = ReadIndex(aceReader);
    // What the ACE write-back at the end can find out now, before the
    // analysis rewrites the first PHD file.
    run.CheckAceFileRewritable();

    // From here on the contig passes and the loads of the reads run ahead
    // on a thread of their own.
    ContigPrefetch prefetch(run, aceReader, index);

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
        std::unique_ptr<Contig> contig = prefetch.NextContig();
        if (contig->empty()) {
            std::cerr << "warning: contig `" << contig->consensus.name
                      << "' contains no reads - skipping." << '\n';
            continue;
        }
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
