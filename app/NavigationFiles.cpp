// The two navigation files of a run, which an assembly viewer reads to step
// from finding to finding: the SNP file (-nav) lists every SNP site as a
// region of the consensus, the indel file (-inav) the best-supporting read of
// every called indel locus as a region of that read. Each operation does
// nothing unless its file is switched on.
#include <iostream>
#include <stdexcept>
#include <string>

#include "AnalysisRun.h"
#include "Contig.h"
#include "ContigView.h"
#include "ReplacementStream.h"
#include "ReportFields.h"

namespace Tervalion {

namespace {

// Begins the file's replacement, which leaves an earlier file in place until
// the close, and writes the title line with the run's start time;
// failureText and the path form the error.
void OpenWithTitle(ReplacementStream& stream, const String& path, const DateTime& startTime,
                   const std::string& failureText)
{
    if (!stream.Begin(path))
        throw std::runtime_error(failureText);
    stream << "TITLE: TERVALION  " << startTime.Format("%M/%D/%y %h:%m:%s") << '\n';
}

// Closes the file and puts it in place; a byte that failed to reach it, now
// or earlier, or a failed close or rename is an error naming the file, and
// the earlier file stays.
void CloseChecked(ReplacementStream& stream, const char* what, const String& path)
{
    if (!stream.Commit())
        ThrowWriteFailure(what, path.data, stream.Error());
}

}  // namespace

void AnalysisRun::OpenNavFile()
{
    if (options->navOn)
        OpenWithTitle(navStream, navPath, startTime,
                      std::string("Cannot open nav file ") + navPath.data + " for writing");
}

void AnalysisRun::WriteNavRegions(Contig& contig)
{
    if (!options->navOn || contig.empty())
        return;
    const std::string& name = contig.consensus.name;
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        // A site on a pad column gets the position of the base before it.
        const int position = contig.consensus.GetUnpaddedPosition(site.GetPosition());
        navStream << "\nBEGIN_REGION\nTYPE: CONSENSUS\nCONTIG: " << name << "\nUNPADDED_CONS_POS: " << position << ' '
                  << position << "\nCOMMENT: " << PrintedScore(site, *this) << "\nEND_REGION\n";
    }
    navStream.flush();
}

void AnalysisRun::CloseNavFile()
{
    if (options->navOn)
        CloseChecked(navStream, "the nav file ", navPath);
}

void AnalysisRun::OpenIndelNavFile()
{
    if (options->indelNavOn)
        OpenWithTitle(indelNavStream, indelNavPath, startTime,
                      std::string("unable to open indel navigator file ") + indelNavPath.data);
}

void AnalysisRun::WriteIndelNavRegions(Contig& contig)
{
    if (!options->indelNavOn || contig.empty())
        return;
    const std::string& name = contig.consensus.name;
    for (const IndelSiteRead& read : contig.indelSiteReads) {
        indelNavStream << "\nBEGIN_REGION\nTYPE: READ\nCONTIG: " << name << "\nREAD: " << read.readName
                       << "\nUNPADDED_CONS_POS: " << read.indelPosn << ' ' << read.indelPosn
                       << "\nCOMMENT: " << read.indelLen << ' ' << read.readScore << ' ' << read.siteScore << ' '
                       << (read.msatPosn > 0 ? "MICROSATELLITE" : "") << "\nEND_REGION\n";
    }
    indelNavStream.flush();
}

void AnalysisRun::CloseIndelNavFile()
{
    if (!options->indelNavOn)
        return;
    CloseChecked(indelNavStream, "the indel navigator file ", indelNavPath);
    std::cerr << "Indel navigator file written to " << indelNavPath << '\n';
}

}  // namespace Tervalion
