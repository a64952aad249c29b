#include "ContigWorkers.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "FileReader.h"
#include "ReadLoader.h"
#include "String.h"
#include "WorkerThread.h"

namespace Tervalion {

// A worker's storage for the loads of its contigs, and the contig it works on.
struct ContigWorkers::Worker {
    // The ACE file, kept open for the loads to seek in, in blocks about the
    // size of a read's RD block.
    static constexpr int kAceBlockSize = 8192;

    Worker(ContigWorkers& workers, const AnalysisRun& run)
        : workers(workers), run(run), reader(AnalysisRun::bufferSize), ace(kAceBlockSize)
    {
        line.SetCapacity(AnalysisRun::scratchSize);
        token.SetCapacity(AnalysisRun::scratchSize);
    }

    ContigWorkers& workers;
    const AnalysisRun& run;
    FileReader reader;
    String line;
    String token;
    String tagType;
    String tagComment;
    FileReader ace;
    bool aceOpen = false;
    bool aceTried = false;
    Contig* contig = nullptr;           // the contig under analysis, or null
    std::size_t job = 0;                // its job
};

thread_local ContigWorkers::Worker* ContigWorkers::currentWorker = nullptr;

int ContigWorkers::WorkersAvailable()
{
    const int processors = ProcessorsAvailable();
    return processors <= 2 ? 0 : std::min(processors - 1, kMostWorkers);
}

ContigWorkers::ContigWorkers(AnalysisRun& run, const AceFileReader& ace, std::vector<ContigIndexEntry> entries,
                             Analysis analysis, int count)
    : run(run),
      ace(ace),
      entries(std::move(entries)),
      analysis(std::move(analysis)),
      ahead(2 * static_cast<std::size_t>(std::max(count, 1))),
      jobs(this->entries.size()),
      ownWorker(std::make_unique<Worker>(*this, run))
{
    // The loads of the workers reach them through the read-ahead.
    if (run.prefetch == nullptr)
        throw std::logic_error("contig workers need the run's read-ahead");
    count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), jobs.size()));
    workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        workers.push_back(std::make_unique<Worker>(*this, run));
    threads.Start(count, [this](int i) { Work(*workers[static_cast<std::size_t>(i)]); });
}

ContigWorkers::~ContigWorkers()
{
    threads.Stop();
}

// ---- The workers ----

void ContigWorkers::Work(Worker& worker)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stop || next >= jobs.size() || next < taken + ahead; });
        if (stop || next >= jobs.size())
            return;
        RunJob(lock, worker);
    }
}

void ContigWorkers::RunJob(std::unique_lock<std::mutex>& lock, Worker& worker)
{
    const std::size_t j = next++;
    lock.unlock();
    RunJob(j, worker);
    lock.lock();
    jobs[j].done = true;
    changed.notify_all();
}

void ContigWorkers::RunJob(std::size_t j, Worker& worker)
{
    Job& job = jobs[j];
    currentWorker = &worker;
    worker.job = j;
    // Whatever fails here, out of memory too, is the job's error, which the
    // driver's thread throws in its turn.
    std::ostringstream log;
    try {
        if (!worker.aceTried) {
            // Each load seeks in the one ACE file instead of opening it anew;
            // where it cannot be opened, each load tries and reports it as usual.
            worker.aceTried = true;
            worker.aceOpen = worker.ace.Open(run.aceInput);
        }
        job.contig = ace.ReadContig(entries[j], log);
        if (!job.contig->empty()) {
            job.contig->log = &log;
            job.contig->deferredPhdRewrites = &job.rewrites;
            worker.contig = job.contig.get();
            analysis(*job.contig);
            worker.contig = nullptr;
            job.contig->log = nullptr;
            job.contig->deferredPhdRewrites = nullptr;
        }
    } catch (...) {
        // The contig stays for the PHD files of the reads let go before the
        // error, which the run rewrites before it ends.
        worker.contig = nullptr;
        if (job.contig) {
            job.contig->log = nullptr;
            job.contig->deferredPhdRewrites = nullptr;
        }
        job.error = std::current_exception();
    }
    currentWorker = nullptr;
    try {
        job.messages = log.str();
    } catch (...) {
        if (!job.error)
            job.error = std::current_exception();
    }
}

bool ContigWorkers::LoadHere(Contig& contig, Sequence& read)
{
    Worker* worker = currentWorker;
    if (worker == nullptr || worker->contig != &contig)
        return false;
    const ReadLoaderStorage storage{worker->reader, worker->line, worker->token, worker->tagType,
                                    worker->tagComment, worker->aceOpen ? &worker->ace : nullptr};
    LoadRead(worker->run, storage, contig.Log(), contig.manualGenotypes, read);
    if (worker->run.updateFiles && read.phdLoaded)
        worker->workers.NotePhdFile(worker->job, read.phdFile.data);
    return true;
}

void ContigWorkers::NotePhdFile(std::size_t j, const std::string& file)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::size_t>& loaders = phdFiles[file];
    loaders.push_back(j);
    if (loaders.size() > 1) {
        for (std::size_t loader : loaders)
            jobs[loader].again = true;
    }
}

bool ContigWorkers::OnWorker()
{
    return currentWorker != nullptr;
}

// ---- The driver's side ----

std::unique_ptr<Contig> ContigWorkers::Next()
{
    const std::size_t j = taken;
    if (j >= jobs.size())
        throw std::logic_error("no contig left to take from the workers");
    {
        // While the contig is not done, this thread does the next one to do
        // itself rather than wait.
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (jobs[j].done)
                break;
            if (next < jobs.size() && next < taken + ahead)
                RunJob(lock, *ownWorker);
            else
                changed.wait(lock);
        }
        taken = j + 1;
    }
    changed.notify_all();
    Job& job = jobs[j];
    bool again;
    {
        std::lock_guard<std::mutex> lock(mutex);
        again = job.again;
    }
    if (again) {
        // What the worker read and did is dropped unseen.
        job.contig.reset();
        job.error = nullptr;
        std::string().swap(job.messages);
        return ReadAndAnalyse(entries[j]);
    }
    Replay(job);
    if (job.error) {
        job.contig.reset();
        std::rethrow_exception(std::exchange(job.error, nullptr));
    }
    return std::move(job.contig);
}

void ContigWorkers::Replay(Job& job)
{
    const std::string& messages = job.messages;
    std::size_t printed = 0;
    for (const auto& [at, read] : job.rewrites) {
        const std::size_t upTo = std::min(static_cast<std::size_t>(at), messages.size());
        std::cerr.write(messages.data() + printed, static_cast<std::streamsize>(upTo - printed));
        printed = upTo;
        read->UpdatePhdFile();
        read->callType.Reset(0, 1);
        read->callScore.Reset(0, 1);
    }
    std::cerr.write(messages.data() + printed, static_cast<std::streamsize>(messages.size() - printed));
    std::string().swap(job.messages);
    job.rewrites.clear();
}

std::unique_ptr<Contig> ContigWorkers::ReadAndAnalyse(const ContigIndexEntry& entry)
{
    std::unique_ptr<Contig> contig = ace.ReadContig(entry);
    if (!contig->empty())
        analysis(*contig);
    return contig;
}

}  // namespace Tervalion
