#pragma once
// A worker thread for each core besides the caller's, for work that splits into independent
// jobs: batches of lines to rasterise, slices of a file to decode. One pool serves them all, so
// that no more threads are busy than there are cores. Jobs start in the order given; each
// learns which worker runs it, so that it can use memory of that worker's own. Workers start
// with the first job and sleep on a condition variable while there is none. Free of Qt.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::Threading {

class WorkerPool {
public:
    // The process's pool: a worker for each core available to it besides the window's thread.
    static WorkerPool& Shared();

    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned Workers() const { return workerCount; }
    // Waits for every job, then works with this many workers from now on.
    void SetWorkers(unsigned count);

    using Job = std::function<void(unsigned worker)>;

    // Jobs whose end a caller waits for together.
    class Group {
    public:
        Group() = default;
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        friend class WorkerPool;
        std::size_t outstanding = 0;
    };

    // Queues the job; waits first while two jobs a worker are queued already. With no
    // workers the job runs at once, on the caller's thread, as worker 0.
    void Submit(Group& group, Job job);
    // Until every job of the group has run.
    void Wait(Group& group);
    // The same, for at most `timeout`; whether they have all run.
    bool WaitFor(Group& group, std::chrono::steady_clock::duration timeout);
    // Waits as Wait does, offering the message loop a turn every few milliseconds: for waits
    // that may last, on a slow machine or a sanitizer's build.
    void WaitGivingTurns(Group& group);

private:
    struct Queued {
        Group* group;
        Job job;
    };

    void Work(unsigned index);
    void Stop();

    unsigned workerCount;
    std::mutex mutex;
    std::condition_variable work; // a job is queued, or the workers are to stop
    std::condition_variable progress; // a job has started or ended
    std::deque<Queued> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace platform::Threading
