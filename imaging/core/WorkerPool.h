#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::img {

// Workers that split a job into bands (of rows, say). They live as long as the pool: starting
// threads for every job would cost more than the work. Callers take turns, one job at a
// time, and the calling thread takes part: at once, or for a started job when it finishes it.
// An idle worker polls for a short while, so that back-to-back jobs (the reslices of one
// frame, three views) find it awake, and then sleeps until the next job. Workers that cannot
// be made leave their bands to the threads there are, down to the caller.
class WorkerPool {
public:
    // Makes a thread that runs body, or throws as std::thread does when the system has none
    // to give; tests pass their own.
    using Starter = std::function<std::thread(std::function<void()> body)>;

    // The reslicer's pool: a worker per core beside the calling thread.
    static WorkerPool& instance();

    explicit WorkerPool(int workerCount, const Starter& start = startThread);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The workers that could be made, and the calling thread.
    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }
    // Calls band(b) once for every b in [0, bands) and returns when all calls are done.
    // band must not throw.
    void run(int bands, const std::function<void(int)>& band);

    // A job the workers run while the caller goes on with other work.
    using Ticket = std::uint32_t;
    // The same calls, started on the workers: returns at once. finish(ticket) takes part in
    // what is left and returns when all calls are done; band must live until then. The next
    // job, from whichever caller, first finishes a started one. Without workers, the bands
    // run here and now.
    Ticket start(int bands, const std::function<void(int)>& band);
    // Returns at once when the job is finished already.
    void finish(Ticket ticket);

    static std::thread startThread(std::function<void()> body);

private:
    // Each thread first runs its own share of the bands, so a repeated job writes the same
    // rows from the same core (they stay in its cache), then helps with the others' shares.
    struct alignas(64) Share {
        // High 32 bits: the job's generation; low 32 bits: the share's next unclaimed band.
        std::atomic<std::uint64_t> cursor{0};
    };

    void workerLoop(int self);
    // With callers_ held: hands the job to the workers, and takes part in it until it is done.
    Ticket publish(int bands, const std::function<void(int)>& band);
    void complete(Ticket generation);
    void finishStarted();
    // Claims and runs bands of the job of generation until none is left.
    void drain(std::uint32_t generation, int self);
    // drain's loop; returns how many bands this thread ran.
    int runBands(std::uint32_t generation, int self, int bands);

    std::vector<Share> shares_;
    std::vector<std::thread> workers_;
    std::mutex callers_;
    // The started job nobody has finished yet, if startedPending_.
    Ticket started_ = 0;
    bool startedPending_ = false;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<int> bands_{0};
    std::atomic<const std::function<void(int)>*> job_{nullptr};
    std::atomic<int> finished_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace velk::img
