/*
 * Prepares the state shared by a run, with its buffers, scratch text and rank thresholds, and puts
 * the alignment of standard output back at the end. In between it probes paths, turns the record
 * of rewritten files into a failure note and maps scores to ranks.
 */
#include "AnalysisRun.h"

#include <sys/stat.h>

#include <iostream>

#include "Directory.h"

namespace Tervalion {

namespace {
// Must stay in descending order, since GetRankOfScore stops at the first threshold reached.
const int defaultRanks[5] = {99, 95, 90, 70, 50};
}  // namespace

AnalysisRun::AnalysisRun()
    : report(nullptr),
      progress(100),
      options(nullptr),
      currentDir(Directory::GetWorkingDirectory()),
      indelHetTag("heterozygoteIndel"),
      ranks{0, 0, 0, 0, 0},
      rankIndex(0),
      updateFiles(true),
      verbosity(0),
      dateText(startTime.Format("%D/%M/%y %h:%m:%s").data)
{
    reader.SetBufferSize(bufferSize);
    writer.SetBufferSize(bufferSize);
    line.SetCapacity(scratchSize);
    token.SetCapacity(scratchSize);
    scanner.SetText(line);
    for (int i = 0; i < 5; ++i)
        ranks[i] = defaultRanks[i];
}

AnalysisRun::~AnalysisRun()
{
    if (stdoutAlignment)
        std::cout.setf(*stdoutAlignment, std::ios::adjustfield);
}

bool AnalysisRun::CanRead(const std::string& path)
{
    struct stat status;
    // Opening a directory for reading can succeed on Linux, so directories are ruled out before
    // the probe.
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return false;
    std::ifstream probe(path);
    return probe.is_open();
}

std::string AnalysisRun::RewrittenNote() const
{
    std::vector<std::string> files;
    if (rewritten.phdFiles > 0)
        files.push_back(std::to_string(rewritten.phdFiles) + " PHD file" + (rewritten.phdFiles == 1 ? "" : "s"));
    if (rewritten.aceFile)
        files.push_back("the ACE file " + aceFile);
    for (const std::string& output : rewritten.outputs)
        files.push_back("the " + output);
    if (files.empty())
        return "";
    std::string note = "Rewritten before the failure: ";
    // Three entries join as "a, b and c".
    for (std::size_t i = 0; i < files.size(); ++i)
        note += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i];
    return note + "; a second run, or tervalion -clear, brings them in line with the other files.";
}

int AnalysisRun::GetRankOfScore(int score, bool force) const
{
    // With rankIndex 0 the caller gets the raw score back unless force is set.
    if (!force && rankIndex == 0)
        return score;
    // With the default thresholds, 92 misses 99 and 95 but reaches 90, giving rank 3; 49 reaches
    // none and gives 6.
    for (int i = 0; i < 5; ++i) {
        if (score >= ranks[i])
            return i + 1;
    }
    return 6;
}

}  // namespace Tervalion
