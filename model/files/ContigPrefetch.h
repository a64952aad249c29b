// The contigs of the ACE file and their reads, read ahead on a thread of
// their own.
//
// The analysis takes one contig at a time: the contig pass, then the loads
// of its reads, each followed by work on the reads loaded so far. This
// thread does the contig pass of the next contig and loads the reads that
// come next, so that the reading of the files and the analysis overlap: it
// runs at most one contig ahead (the one after the contig under analysis)
// and at most kAhead reads beyond the last one handed over. Each read is
// loaded into a read of the thread's own with the placement of the real
// one; the messages of each contig pass and each load are kept as text and
// the manual PHD tags apart. The thread touches nothing the analysis
// changes: no contig once handed over, no real read, and of the run only
// what stays fixed (folders, the open ACE file, verbosity, tag types). The loaded
// arrays move into the real read when it is handed over.
//
// The driver takes the contigs through NextContig instead of reading them;
// AnalysisRun::LoadReadData asks Deliver for each read, also for the reads
// of the contigs that the contig workers (ContigWorkers) analyse, whose
// loads Deliver passes on to them. Each hands over what
// the thread read as the call without the thread would have done at that
// moment: the messages are printed then, the data moved in and the errors
// thrown. The reads are loaded in the order the pipeline of the run
// (Options::lowMemory) asks for them; a read asked for out of that order,
// and everything after an error, is read as usual.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <ios>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ContigIndexEntry.h"
#include "FileReader.h"
#include "MarkedSite.h"
#include "SiteMap.h"
#include "String.h"

namespace Tervalion {

class AceFileReader;
class AnalysisRun;
class Contig;
class Sequence;

class ContigPrefetch {
public:
    // How many reads the thread may load beyond the last one handed over:
    // more than two batches of the streaming pipeline, so that while a
    // contig's last reads are analysed the next contig's first two batches
    // load (with fewer, the analysis waited for about a third of the reads
    // of a project of 96-read contigs).
    static constexpr std::size_t kAhead = 128;

    // Starts the thread on the contigs of index (none when it is empty),
    // read by ace, and makes itself the run's prefetch. ace and index must
    // outlive it.
    ContigPrefetch(AnalysisRun& run, const AceFileReader& ace, const std::vector<ContigIndexEntry>& index);
    // Stops the thread (a contig pass or load under way ends first), drops
    // what was not handed over and leaves the run without a prefetch.
    ~ContigPrefetch();
    ContigPrefetch(const ContigPrefetch&) = delete;
    ContigPrefetch& operator=(const ContigPrefetch&) = delete;

    // The contig of the next entry of the index, as AceFileReader::ReadContig
    // gives it (its messages printed, its error thrown).
    std::unique_ptr<Contig> NextContig();
    // When read is the next read of the contig last handed over, hands its
    // load over and returns true (unless the load's error is thrown); when
    // it is a read of the contig that the calling contig worker analyses,
    // loads it there and returns true. Otherwise returns false and changes
    // nothing.
    bool Deliver(Contig& contig, Sequence& read);
    // Keeps the storage of read's released arrays (Sequence::ReleasedIntArrays
    // and ReleasedFloatArrays) for a later load, up to kSpareReads reads'
    // worth; those arrays of read are left empty. Loading into storage the
    // analysis gave back spares the thread an allocation per array, and the
    // analysis freeing into the thread's heap, which both would lock.
    void Recycle(Sequence& read);

private:
    // Where the analysis has to wait for a read, it waits for this many
    // more (or the contig's last read) at once.
    static constexpr std::size_t kWakeBatch = 16;
    static constexpr std::size_t kNoReadWanted = static_cast<std::size_t>(-1);
    static constexpr std::size_t kSpareReads = 64;

    // One read's load. What the loader reads of the real read is copied by the
    // contig pass's thread before the contig is handed over; the rest is
    // filled by the thread and read by the analysis once the load is done.
    struct ReadJob {
        Sequence* target;               // the real read
        std::string name;
        int alignedStart;
        bool complemented;
        bool usable;
        std::streamoff acePosition;
        String phdFile;
        std::string messages;
        SiteMap<ManualGenotype> genotypes;
        std::exception_ptr error;
        // Its PHD file is one an earlier read named too, and the analysis
        // may rewrite it before this read's turn: it is loaded then, as usual.
        bool sharesPhdFile = false;
    };
    // One contig pass and the loads of its reads; read job k of the contig
    // is the (firstRead + k)-th load of the thread.
    struct ContigJob {
        std::unique_ptr<Contig> contig;     // until handed over
        Contig* handedOver = nullptr;
        std::string messages;
        std::exception_ptr error;
        std::size_t firstRead = 0;
        std::vector<ReadJob> reads;
        std::size_t next = 0;           // the next read job to hand over (the analysis')
    };

    // The storage of one read's released arrays.
    struct SpareArrays {
        std::array<std::vector<int>, 7> ints;
        std::array<std::vector<float>, 7> floats;
    };

    void Work();
    void PassContig(std::size_t c);
    // Moves kept storage, where there is some, into loaded's released arrays.
    void TakeSpare(Sequence& loaded);
    // Swaps the storage of spare with that of read's released arrays.
    static void Exchange(SpareArrays& spare, Sequence& read);
    // Loads read job k of contig c into its slot; false after an error or
    // when stopped.
    bool Load(ContigJob& job, std::size_t k);

    AnalysisRun& run;
    const AceFileReader& ace;
    const std::vector<ContigIndexEntry>& index;
    std::vector<ContigJob> contigs;     // one per entry of the index
    // The thread's own reads (load g goes into slot g % kAhead) and working storage.
    std::vector<std::unique_ptr<Sequence>> slots;
    std::size_t loadsPlanned = 0;       // read jobs of the contigs passed
    std::set<std::string> phdFiles;     // the PHD files loaded so far (with updating)
    FileReader reader;
    String line;
    String token;
    String tagType;
    String tagComment;
    // The ACE file, kept open for the loads to seek in, in blocks about the
    // size of a read's RD block (the thread's own).
    static constexpr int kAceBlockSize = 8192;
    FileReader aceReader;
    bool aceOpen = false;

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex:
    std::size_t contigsPassed = 0;      // contig passes done
    std::size_t contigsTaken = 0;       // contigs handed over (also read unguarded by the analysis, which sets it)
    std::size_t readsLoaded = 0;        // loads done (or passed over)
    std::size_t readsTaken = 0;         // loads handed over or no longer wanted
    // The last load the analysis waits for, or kNoReadWanted: the thread
    // wakes it only once that one is done.
    std::size_t readWanted = kNoReadWanted;
    std::vector<SpareArrays> spares;    // what Recycle keeps (room for kSpareReads)
    bool stop = false;
    bool ended = false;                 // the thread will pass or load nothing more
    std::thread thread;                 // last: starts once the rest is set
};

}  // namespace Tervalion
