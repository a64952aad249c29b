// A few threads that take a per-read step of the streaming pipeline over a
// list of reads together with the analysis' own thread.
//
// The steps given to it touch nothing but the read and what stays fixed while
// they run (the consensus, the contig's means), so they may run in any order
// and at the same time: each read's results are those of the step alone.
// What a step adds to the contig goes after it, in read order, on the
// analysis' thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "WorkerThread.h"

namespace Tervalion {

class Sequence;

class ReadWorkers {
public:
    // How many helpers this process can keep busy: the processors it may run
    // on, less the analysis' thread and the read-ahead's, and at most
    // kMostHelpers; 0 where there are not enough.
    static int HelpersAvailable();

    // Starts helpers threads (SIGINT and SIGTERM blocked in them).
    explicit ReadWorkers(int helpers);
    // Ends and joins the helpers.
    ~ReadWorkers();
    ReadWorkers(const ReadWorkers&) = delete;
    ReadWorkers& operator=(const ReadWorkers&) = delete;

    // Runs step on every read of reads, spread over the helpers and the
    // calling thread, and returns once all are done. When a step throws, the
    // reads not yet begun are skipped and the first exception is rethrown
    // here.
    void ForEach(const std::vector<Sequence*>& reads, const std::function<void(Sequence&)>& step);

    static constexpr int kMostHelpers = 3;
    // Contigs of more reads than this share their per-read steps out among
    // helpers; for fewer, starting the helpers would cost about what they
    // save, and the driver has such contigs analysed several at once.
    static constexpr std::size_t kReadsForHelpers = 200;

private:
    void Work();
    // Takes the reads of the current list one by one until none is left.
    void TakeReads();

    std::mutex mutex;
    std::condition_variable changed;
    // The current list, under mutex: given out by next (also under mutex).
    const std::vector<Sequence*>* reads = nullptr;
    const std::function<void(Sequence&)>* step = nullptr;
    std::size_t next = 0;
    std::size_t generation = 0;     // counts the lists
    int busy = 0;                   // helpers still on the current list
    std::exception_ptr error;
    bool stop = false;
    WorkerThreadGroup threads{mutex, changed, stop};    // last: joined first
};

}  // namespace Tervalion
