#include "AnalysisRun.h"

#include <sys/stat.h>

#include <iostream>

#include "Directory.h"

namespace Tervalion {

namespace {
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
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return false;
    std::ifstream probe(path);
    return probe.is_open();
}

int AnalysisRun::GetRankOfScore(int score, bool force) const
{
    if (!force && rankIndex == 0)
        return score;
    for (int i = 0; i < 5; ++i) {
        if (score >= ranks[i])
            return i + 1;
    }
    return 6;
}

}  // namespace Tervalion
