// The read loader's entry with its working storage and outputs named: the
// run's own loads (AnalysisRun::LoadReadData) use the run's reader and
// scratch texts, print to standard error and add the manual PHD tags to the
// contig; the prefetch thread (ContigPrefetch) loads with storage of its own and keeps
// the messages and tags of each read apart until the read is handed over.
#pragma once

#include <iosfwd>

#include "FileReader.h"
#include "MarkedSite.h"
#include "SiteMap.h"
#include "String.h"

namespace Tervalion {

class AnalysisRun;
class Sequence;

// What one load works in: the reader of the PHD and .poly files, the line
// buffer that holds each whole file, the ACE words and the tag texts.
struct ReadLoaderStorage {
    FileReader& reader;
    String& line;
    String& token;
    String& tagType;
    String& tagComment;
    // A reader open on the run's ACE file, for loads one after another to
    // seek in; null: each load opens a reader of its own there.
    FileReader* ace = nullptr;
};

// Loads read's bases and quality clip, and its PHD and .poly data, as
// AnalysisRun::LoadReadData says; of run it reads only the folders, the ACE
// path, the verbosity and the manual tag types. The messages go to log and
// the manual PHD tags into genotypes.
void LoadRead(const AnalysisRun& run, const ReadLoaderStorage& storage, std::ostream& log,
              SiteMap<ManualGenotype>& genotypes, Sequence& read);

// A seam for the tests: when set, LoadRead calls it with each read before
// it loads it, on the thread that loads it (the driver's, the read-ahead's
// or a contig worker's), so that a test can make a load fail there as a
// real failure would (out of memory, say) by throwing. Null in the
// program; set only while no load runs.
extern void (*readLoadHook)(const Sequence& read);

}  // namespace Tervalion
