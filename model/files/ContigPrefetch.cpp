#include "ContigPrefetch.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "Options.h"
#include "ContigWorkers.h"
#include "ReadLoader.h"
#include "Sequence.h"
#include "WorkerThread.h"

namespace Tervalion {

namespace {

// The thread allocates the arrays of read after read, and the analysis frees
// them (into the thread's heap) as it lets the reads go. The C library gives
// the top of a thread's heap back to the system once 128 KiB lie free
// there, and the next load then faults every page in anew (ten times the
// page faults of a whole run without the thread). Free memory is kept up to
// this much instead; the peak stays as it was.
const int kTrimThreshold = 64 << 20;

std::once_flag trimThresholdSet;

// A read keeps part of its arrays once the analysis lets it go (bases, calls,
// peaks), so the thread's heap grows by some 16 KiB a read. The C library
// grows the heap of a thread other than the main one by just what each
// allocation lacks, a system call for each 4 KiB page (21,000 of them for
// 5,000 reads). A block of this size asked for and given back before each
// load makes the heap grow by that much in one call where it has to grow,
// and costs nearly nothing where it need not. Blocks of 128 KiB and more are
// mapped apart from the heap, so it stays below that.
const std::size_t kHeapHeadroom = 120 << 10;

void KeepHeapHeadroom()
{
    // Volatile, so that the optimiser keeps the pair.
    void* volatile block = std::malloc(kHeapHeadroom);
    std::free(block);
}

}  // namespace

ContigPrefetch::ContigPrefetch(AnalysisRun& run, const AceFileReader& ace, const std::vector<ContigIndexEntry>& index)
    : run(run), ace(ace), index(index), contigs(index.size()), slots(kAhead), reader(AnalysisRun::bufferSize),
      aceReader(kAceBlockSize)
{
    std::call_once(trimThresholdSet, [] { mallopt(M_TRIM_THRESHOLD, kTrimThreshold); });
    line.SetCapacity(AnalysisRun::scratchSize);
    token.SetCapacity(AnalysisRun::scratchSize);
    spares.reserve(kSpareReads);
    // Without contigs of its own it only passes the loads of the contig
    // workers on (Deliver), and needs no thread.
    if (!index.empty())
        thread = StartWorkerThread(&ContigPrefetch::Work, this);
    run.prefetch = this;
}

ContigPrefetch::~ContigPrefetch()
{
    run.prefetch = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

// ---- The thread ----

void ContigPrefetch::Work()
{
    // Each load seeks in the one ACE file instead of opening it anew; where
    // it cannot be opened (its buffer not even allocated), each load tries
    // and reports it as usual.
    try {
        aceOpen = aceReader.Open(run.aceInput);
    } catch (const std::bad_alloc&) {
        aceOpen = false;
    }
    for (std::size_t c = 0; c < contigs.size(); ++c) {
        {
            // At most the contig after the one under analysis.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this, c] { return stop || c <= contigsTaken; });
            if (stop)
                break;
        }
        PassContig(c);
        ContigJob& job = contigs[c];
        {
            std::lock_guard<std::mutex> lock(mutex);
            contigsPassed = c + 1;
        }
        changed.notify_all();
        if (job.error)
            break;
        std::size_t k = 0;
        while (k < job.reads.size() && Load(job, k))
            ++k;
        if (k < job.reads.size())
            break;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
        // The last reads may still be handed over; then the thread frees
        // what it allocated.
        changed.wait(lock, [this] { return stop; });
    }
    slots.clear();
}

void ContigPrefetch::PassContig(std::size_t c)
{
    ContigJob& job = contigs[c];
    try {
        std::ostringstream log;
        try {
            job.contig = ace.ReadContig(index[c], log);
        } catch (...) {
            job.messages = log.str();
            throw;
        }
        job.messages = log.str();
        // The reads in the order the pipeline loads them: by start for the
        // streaming one (a stable sort), as listed for the one in memory.
        std::vector<Sequence*> order(job.contig->begin(), job.contig->end());
        if (ace.options->lowMemory)
            std::stable_sort(order.begin(), order.end(), Sequence::CompareByStart);
        job.firstRead = loadsPlanned;
        loadsPlanned += order.size();
        job.reads.reserve(order.size());
        for (Sequence* read : order) {
            job.reads.push_back(ReadJob{read, read->name, read->alignedStart, read->complemented, read->usable,
                                        read->acePosition, read->phdFile, {}, {}, {}, false});
        }
    } catch (...) {
        job.error = std::current_exception();
    }
}

bool ContigPrefetch::Load(ContigJob& job, std::size_t k)
{
    const std::size_t g = job.firstRead + k;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this, g] { return stop || g < readsTaken + kAhead; });
        if (stop)
            return false;
        if (g < readsTaken) {
            // Passed over by the analysis: not wanted any more.
            readsLoaded = g + 1;
            return true;
        }
    }
    ReadJob& read = job.reads[k];
    try {
        std::unique_ptr<Sequence>& slot = slots[g % kAhead];
        slot.reset();
        KeepHeapHeadroom();
        // The contig pass gives every read the reader's options.
        slot = std::make_unique<Sequence>(ace.options);
        Sequence& loaded = *slot;
        TakeSpare(loaded);
        loaded.name = read.name;
        loaded.alignedStart = read.alignedStart;
        loaded.complemented = read.complemented;
        loaded.usable = read.usable;
        loaded.run = &run;
        loaded.acePosition = read.acePosition;
        loaded.phdFile = read.phdFile;
        std::ostringstream log;
        try {
            LoadRead(run, ReadLoaderStorage{reader, line, token, tagType, tagComment, aceOpen ? &aceReader : nullptr},
                     log, read.genotypes, loaded);
        } catch (...) {
            read.messages = log.str();
            throw;
        }
        read.messages = log.str();
        if (run.updateFiles && loaded.phdLoaded && !phdFiles.insert(loaded.phdFile.data).second)
            read.sharesPhdFile = true;
    } catch (...) {
        read.error = std::current_exception();
    }
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        readsLoaded = g + 1;
        wanted = readsLoaded > readWanted;
    }
    if (wanted)
        changed.notify_all();
    // A load that failed ends the analysis: nothing after it is wanted.
    return !read.error;
}

void ContigPrefetch::TakeSpare(Sequence& loaded)
{
    SpareArrays spare;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (spares.empty())
            return;
        spare = std::move(spares.back());
        spares.pop_back();
    }
    Exchange(spare, loaded);
}

void ContigPrefetch::Exchange(SpareArrays& spare, Sequence& read)
{
    const std::array<OffsetArray<int>*, 7> ints = read.ReleasedIntArrays();
    const std::array<OffsetArray<float>*, 7> floats = read.ReleasedFloatArrays();
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i]->data.swap(spare.ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i)
        floats[i]->data.swap(spare.floats[i]);
}

// ---- The analysis' side ----

void ContigPrefetch::Recycle(Sequence& read)
{
    // A worker's reads load on the worker, which allocates them itself.
    if (ContigWorkers::OnWorker())
        return;
    // Declared before the lock: storage not kept is freed after it.
    SpareArrays spare;
    Exchange(spare, read);
    std::lock_guard<std::mutex> lock(mutex);
    if (spares.size() < kSpareReads)
        spares.push_back(std::move(spare));
}

std::unique_ptr<Contig> ContigPrefetch::NextContig()
{
    const std::size_t c = contigsTaken;
    if (c >= contigs.size())
        throw std::logic_error("no contig left to read ahead");
    bool passed;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The loads of the contig before that it did not ask for are not
        // wanted; the thread passes the next contig only after them.
        if (c > 0 && contigs[c - 1].handedOver != nullptr)
            readsTaken = std::max(readsTaken, contigs[c - 1].firstRead + contigs[c - 1].reads.size());
        changed.notify_all();
        changed.wait(lock, [this, c] { return contigsPassed > c || ended; });
        passed = contigsPassed > c;
        contigsTaken = c + 1;
    }
    changed.notify_all();
    // The thread is past the contig before (the driver is done with it), so
    // what it kept of that contig's reads goes.
    if (c > 0)
        std::vector<ReadJob>().swap(contigs[c - 1].reads);
    // The thread stopped short of this contig (after an error): it is read as usual.
    if (!passed)
        return ace.ReadContig(index[c]);
    ContigJob& job = contigs[c];
    std::cerr << job.messages;
    std::string().swap(job.messages);
    if (job.error)
        std::rethrow_exception(job.error);
    job.handedOver = job.contig.get();
    return std::move(job.contig);
}

bool ContigPrefetch::Deliver(Contig& contig, Sequence& read)
{
    // A contig analysed by a contig worker loads there.
    if (ContigWorkers::LoadHere(contig, read))
        return true;
    if (contigsTaken == 0)
        return false;
    ContigJob& job = contigs[contigsTaken - 1];
    if (job.handedOver != &contig)
        return false;
    // Reads the pipeline passed over are skipped.
    std::size_t k = job.next;
    while (k < job.reads.size() && job.reads[k].target != &read)
        ++k;
    if (k == job.reads.size())
        return false;
    const std::size_t g = job.firstRead + k;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (k > job.next) {
            readsTaken = std::max(readsTaken, g);
            changed.notify_all();
        }
        if (readsLoaded <= g) {
            // Waking costs the thread a system call, so the analysis waits
            // for a few reads at once where it has caught up with the thread.
            readWanted = std::min(g + kWakeBatch, job.firstRead + job.reads.size() - 1);
            changed.wait(lock, [this] { return readsLoaded > readWanted || ended; });
            readWanted = kNoReadWanted;
        }
        // The thread stopped short of this read (after an error): it loads as usual.
        if (readsLoaded <= g)
            return false;
    }
    ReadJob& loadJob = job.reads[k];
    job.next = k + 1;
    bool handed = false;
    if (!loadJob.sharesPhdFile) {
        std::cerr << loadJob.messages;
        for (const auto& entry : loadJob.genotypes)
            contig.manualGenotypes.Add(entry.second);
        // The slot is empty only when the load failed before it began.
        if (Sequence* loaded = slots[g % kAhead].get())
            read.TakeReadData(*loaded);
        handed = true;
    }
    // The slot may be loaded anew only once its data are taken.
    {
        std::lock_guard<std::mutex> lock(mutex);
        readsTaken = std::max(readsTaken, g + 1);
    }
    changed.notify_all();
    if (handed && loadJob.error)
        std::rethrow_exception(loadJob.error);
    return handed;
}

}  // namespace Tervalion
