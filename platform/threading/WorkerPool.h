#pragma once
// A worker thread for each core besides the caller's, for work that splits into independent
// jobs: batches of lines to rasterise, parts of a file to read, slices of it to decode. One
// pool serves them all, so that no more threads are busy than there are cores. Jobs that read,
// and jobs whose results are needed next, start before the other jobs, each in the order given.
// Each job learns which thread runs it, so that it can use memory of that thread's own: a
// worker, 0 to Workers() - 1, or the caller's own thread, Workers(), which takes on jobs that
// compute while it waits. Workers start with the first job, or before it with Start; out of
// work, a worker looks for more for half a millisecond, then sleeps on a condition variable.
// Free of Qt.
//
// The pool's owner, the thread that made it, alone calls it, and jobs never do; debug builds
// assert both. A job that throws hands its error to whoever waits for its group, whether a
// worker ran it or the caller: the first error of a group is rethrown by the wait that sees the
// group done, and the group's other jobs still run.
//
// When threads cannot be started (a limit on processes, a small address space), the pool goes
// on with those that did, or with none; a job that cannot be queued runs on the caller's
// thread. So the work is always done.

#include "platform/threading/StackSizedThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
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
    // Works with this many workers from now on. No job may be queued or running.
    void SetWorkers(unsigned count);
    // Starts the workers now, not with the first job: starting a thread takes a fraction of a
    // millisecond and more, as long as a small piece of work, so a program that has a moment to
    // spare before its first work spends it here.
    void Start();

    using Job = std::function<void(unsigned thread)>;

    // What a job does. It computes, and ends in a time its work sets: after the jobs queued
    // before it (Compute), or ahead of the jobs that merely compute, since its result is needed
    // next (ComputeFirst); either may run on a caller that waits. Or it reads, and may wait on
    // the storage (a slow disk, a network file system): ahead of the jobs that merely compute,
    // and never on a caller that waits, whose waits must stay short.
    enum class Work { Compute, ComputeFirst, Read };

    // Jobs whose end a caller waits for together. However the scope that holds a group ends,
    // its end drops the group's jobs that have not started and waits for those running, which
    // may use what the scope holds.
    class Group {
    public:
        Group() = default;
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        friend class WorkerPool;
        WorkerPool* pool = nullptr; // the pool of its jobs, from the first
        std::size_t outstanding = 0; // queued or running
        std::exception_ptr error;
    };

    // Queues the job and returns at once. With no workers the job runs here, on the caller's
    // thread.
    void Submit(Group& group, Job job, Work work = Work::Compute);
    // Until every job of the group has run. The group's jobs that compute and that no worker has
    // started yet run here meanwhile, so that the wait lasts no longer than the jobs already
    // running: for groups of jobs that compute.
    void Wait(Group& group);
    // Until every job of the group has run, or for at most `timeout`; whether they have all run.
    // Starts no job here.
    bool WaitFor(Group& group, std::chrono::steady_clock::duration timeout);
    // Until every job of the group has run, for waits that may last, such as for reading a file.
    // Meanwhile jobs that compute, of this group first and then of any, run here one at a time,
    // and between them, and every few milliseconds while there is none, the message loop is
    // offered a turn.
    void WaitGivingTurns(Group& group);

private:
    struct Queued {
        Group* group;
        Job job;
        bool computes; // a caller that waits may run it
    };
    using Queue = std::deque<Queued>;

    void StartWorkers();
    void Serve(unsigned index);
    // Runs a job on this thread as `thread`, handing its error to its group.
    void Run(Group& group, const Job& job, unsigned thread) noexcept;
    // Takes a job that computes off the queue and runs it here: the group's, or if `group` is
    // null any group's; whether there was one. With the lock held, which it lets go meanwhile.
    bool RunQueuedHere(const Group* group, std::unique_lock<std::mutex>& lock);
    void Finished(Group& group) noexcept; // with the lock held
    // Until the group is done, or `timeout` (if any) has passed; with the lock held.
    bool AwaitGroup(const Group& group, std::unique_lock<std::mutex>& lock,
        std::optional<std::chrono::steady_clock::duration> timeout = std::nullopt);
    bool HasQueued() const { return !first.empty() || !computations.empty(); }
    Queued Dequeue(Queue& queue, Queue::iterator at); // with the lock held
    void RethrowError(Group& group, std::unique_lock<std::mutex>& lock);
    void Drop(Group& group) noexcept;
    void Stop();
    void CheckCaller() const;

    unsigned workerCount;
    const std::thread::id owner = std::this_thread::get_id();
    // Waking a thread that sleeps costs its waker tens of microseconds (an interrupt to another
    // core, dearer still on a virtual machine), as much as a small job. So the pool wakes a
    // worker only when one sleeps and none is being woken already, each woken worker wakes the
    // next while work waits, a worker out of work looks for more a while before it sleeps, and
    // the owner is woken only when what it waits for is done.
    std::mutex mutex;
    std::condition_variable queued; // a job is queued, or the workers are to stop
    std::condition_variable progress; // what the owner waits for is done
    Queue first; // reads, and the computations needed next, before the rest
    Queue computations;
    // The jobs in both queues, for a worker that looks without the lock.
    std::atomic<std::size_t> queuedCount = 0;
    std::size_t running = 0; // jobs started and not yet ended, on any thread
    std::size_t sleeping = 0; // workers asleep on `queued`
    bool waking = false; // a worker has been woken and is not up yet
    const Group* awaited = nullptr; // the group the owner waits for
    bool awaitingIdle = false; // the owner waits for every job to end
    bool stopping = false;
    std::vector<StackSizedThread> threads; // touched by the owner's thread alone
};

} // namespace platform::Threading
