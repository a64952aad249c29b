// Small contigs read and analysed whole, several at once, each on one of a
// few threads of their own.
//
// A contig of a plate's hundred reads keeps a processor busy for a few
// milliseconds only, too short for helpers on its reads to pay; a run of
// many such contigs is as fast as its processors only when several contigs
// are worked on at once. Each worker takes the next contig of its list:
// the contig pass, the loads of its reads (with the worker's own reader and
// buffers) and the analysis the driver gives, all with the contig's
// messages kept as text; it writes no file. The driver takes the contigs
// back in list order through Next (doing a contig itself rather than wait
// for one), which prints each contig's messages then, as the run on one
// thread would have printed them by that moment, and throws its error there. So what the run writes, and in which order, stays
// as it is on one thread: the driver writes every report block, navigation
// entry and rewritten file itself, contig after contig.
//
// The PHD files that the streaming pipeline rewrites as it lets its reads go
// are rewritten by Next instead, on the driver's thread, each where its
// messages come among the contig's. A PHD file that two reads name may be
// rewritten for one before the other loads it; a contig with such a read is
// read and analysed anew by Next, on the driver's thread, when its turn
// comes (a read of a contig already handed back saw the file as the run on
// one thread saw it).
//
// The analysis must touch nothing shared but what stays fixed during the
// run (settings, folders, tag types), and write its messages to the
// contig's log (Contig::Log); the read loads go through the run's
// read-ahead (ContigPrefetch::Deliver), which hands them to LoadHere.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ContigIndexEntry.h"
#include "WorkerThread.h"

namespace Tervalion {

class AceFileReader;
class AnalysisRun;
class Contig;
class Sequence;

class ContigWorkers {
public:
    // What a worker does with each contig that holds reads, after its pass.
    using Analysis = std::function<void(Contig&)>;

    // How many workers this process can keep busy: the processors it may
    // run on (sched_getaffinity), less the driver's thread, and at most
    // kMostWorkers; 0 on a machine of two processors or fewer.
    static int WorkersAvailable();
    static constexpr int kMostWorkers = 8;

    // Starts workers threads (SIGINT and SIGTERM blocked in them, at most
    // one per entry) on the contigs of entries, read by ace; ace and run
    // must outlive it, and so must the run's read-ahead, which it needs.
    ContigWorkers(AnalysisRun& run, const AceFileReader& ace, std::vector<ContigIndexEntry> entries,
                  Analysis analysis, int workers);
    // Stops the workers (a contig under way ends first) and drops every
    // contig not taken.
    ~ContigWorkers();
    ContigWorkers(const ContigWorkers&) = delete;
    ContigWorkers& operator=(const ContigWorkers&) = delete;

    // The contig of the next entry, as AceFileReader::ReadContig gives it and,
    // when it holds reads, analysed: the messages of both printed, its reads'
    // PHD files rewritten among them, the first error thrown.
    std::unique_ptr<Contig> Next();

    // When the calling thread is a worker and contig the one it analyses:
    // loads read as AnalysisRun::LoadReadData does, with the worker's
    // storage, its messages into the contig's log, and returns true.
    // Otherwise returns false and changes nothing.
    static bool LoadHere(Contig& contig, Sequence& read);
    // Whether the calling thread is one of the workers.
    static bool OnWorker();

private:
    struct Worker;
    // The worker running on this thread, or null on every other thread.
    static thread_local Worker* currentWorker;
    // One contig: its pass and analysis, done by a worker, until taken.
    struct Job {
        std::unique_ptr<Contig> contig;
        std::string messages;
        std::exception_ptr error;
        // The reads whose PHD files are to be rewritten, each with where in
        // the messages its rewrite comes (Contig::deferredPhdRewrites).
        std::vector<std::pair<long long, Sequence*>> rewrites;
        bool done = false;          // under mutex
        bool again = false;         // under mutex: to be read and analysed anew
    };

    void Work(Worker& worker);
    // Takes the next job and runs it with the lock let go meanwhile.
    void RunJob(std::unique_lock<std::mutex>& lock, Worker& worker);
    void RunJob(std::size_t j, Worker& worker);
    // Notes that job j loaded the PHD file; where another job loaded it too,
    // both are to be done anew.
    void NotePhdFile(std::size_t j, const std::string& file);
    // Prints the job's messages with its PHD files rewritten among them.
    void Replay(Job& job);
    // The contig of entry, read and analysed on this thread.
    std::unique_ptr<Contig> ReadAndAnalyse(const ContigIndexEntry& entry);

    AnalysisRun& run;
    const AceFileReader& ace;
    const std::vector<ContigIndexEntry> entries;
    const Analysis analysis;
    // How many contigs past the last one taken the workers may read.
    const std::size_t ahead;
    std::vector<Job> jobs;              // one per entry
    std::vector<std::unique_ptr<Worker>> workers;
    // The driver's thread works through contigs too while it waits.
    std::unique_ptr<Worker> ownWorker;

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex (with Job::done):
    std::size_t next = 0;               // the next job a worker takes
    std::size_t taken = 0;              // jobs handed over
    std::map<std::string, std::vector<std::size_t>> phdFiles;  // with updating: the jobs that loaded each
    bool stop = false;
    WorkerThreadGroup threads{mutex, changed, stop};    // last: started once the rest is set, joined first
};

}  // namespace Tervalion
