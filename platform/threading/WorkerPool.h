#pragma once
// A worker thread for each core besides the owner's, for work that splits into independent
// jobs: batches of lines to rasterise, parts of a file to read, slices of it to decode. One
// pool serves them all, so that no more threads are busy than there are cores. Free of Qt.
//
// What it has:
// - Jobs in groups (JobGroup.h), queued in the order JobQueue.h gives; workers that spin a
//   while, then sleep, and are woken one at a time (WakeChain.h). The queue and the groups' counts
//   are the pool's, under its lock; the wake chain keeps a lock of its own.
// - Thread indices: a job learns which thread runs it, so that it can use memory of that
//   thread's own: a worker runs as 0 to Workers() - 1, the owner, which takes on jobs while it
//   waits (and runs them all when there are no workers), as Workers(). So per-thread memory is
//   an array of ThreadIndices() entries.
// - Errors that travel with the work: a job that throws hands its error to whoever waits for
//   its group, whether a worker ran it or the owner; the first error of a group is rethrown by
//   the wait that sees the group done, and the group's other jobs still run.
// - Work done whatever is short: when threads cannot be started (a limit on processes, a small
//   address space), the pool goes on with those that did, or with none; a job that cannot be
//   queued runs on the owner's thread.
// - Workers on cores of their own while long work asks for it (CoresApart, WorkerCores.h), so that
//   a busy neighbour takes its share of one worker's core rather than stacking two of the pool's
//   threads on another. A worker held to its core cannot be moved off it by the system, so one
//   that a neighbour of higher priority starves there would hold up whoever waits for its job:
//   once the owner has waited Meeting::kHeldUp for a worker, every worker is let go for the
//   rest of that work.
// - One meeting place (Meeting.h) where the owner waits for its workers, for their jobs and for
//   whatever else of theirs it waits for (the masks and batches of the line batcher): a job's
//   end is told there, and every wait of the owner goes through it.
//
// Calls that can wait, on the owner's thread, through the meeting: Wait, WaitFor, Abandon,
// SetWorkers, the end of a JobGroup, and the pool's own end. Submit runs the job here where it
// cannot queue it. The rest never wait.
//
// Contracts: the pool's owner, the thread that made it, alone calls it, and jobs never do; the
// worker count changes with no job at work. Nothing else: waits that give the message loop its
// turns are in WaitGivingTurns.h.

#include "platform/threading/JobGroup.h"
#include "platform/threading/JobQueue.h"
#include "platform/threading/Meeting.h"
#include "platform/threading/StackSizedThread.h"
#include "platform/threading/WakeChain.h"

#include <chrono>
#include <cstddef>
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
    // The thread index the owner runs jobs as, and how many indices there are.
    unsigned OwnerIndex() const { return workerCount; }
    unsigned ThreadIndices() const { return workerCount + 1; }
    // Works with this many workers from now on. No job may be queued or running.
    void SetWorkers(unsigned count);
    // Starts the workers now, not with the first job: starting a thread takes a fraction of a
    // millisecond and more, as long as a small piece of work, so a program that has a moment to
    // spare before its first work spends it here.
    void Start();

    // Queues the job and returns at once. With no workers the job runs here, on the owner's
    // thread.
    void Submit(JobGroup& group, Job job, Priority priority = Priority::InTurn,
        Runner runner = Runner::AnyThread);
    // Until every job of the group has run; its first error is rethrown. The group's jobs that a
    // caller may run and that no worker has started yet run here meanwhile, so that the wait
    // lasts no longer than the jobs already running. With `turns`, jobs of any group run here
    // too once the group's are all started, and `turns` has its turns between them and between
    // the slices of the wait (Meeting.h).
    void Wait(JobGroup& group, Meeting::Turns* turns = nullptr);
    // Until every job of the group has run, or for at most `timeout`; whether they have all run.
    // Starts no job here.
    bool WaitFor(JobGroup& group, std::chrono::steady_clock::duration timeout);
    // Where the owner meets the workers: for whatever else of theirs it waits for.
    Meeting& Meets() { return meeting; }
    // Runs one job that a waiting caller may run and no worker has started, here: the group's,
    // or any group's if `group` is null; whether there was one.
    bool RunWaitingJob(const JobGroup* group);
    // Drops the group's jobs that no worker has started and waits for those running; its error,
    // if any, is forgotten. A group's end does this; so may the end of what its jobs use.
    void Abandon(JobGroup& group) noexcept;
    // Drops the group's jobs that no worker has started; those running go on, for a wait to see
    // them end (one that gives turns, say, where they may wait on storage).
    void Drop(JobGroup& group) noexcept;

    // The stack a worker takes: its deepest call (a job that rasterises, decodes or reads, and
    // the error it may end in) takes under 16 KiB, sanitizers included, where a thread's default
    // of 8 MiB would reserve 112 MiB of address space on 15 cores, which a process under a limit
    // needs for its window. A sanitizer's runtime reports a fault on the thread that met it, in
    // deep calls of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::size_t kWorkerStackBytes = 1 << 20;
#else
    static constexpr std::size_t kWorkerStackBytes = 128 << 10;
#endif

    // While one lives, each worker keeps a core of its own, from the cores the owner's thread may
    // run on when the first of them began; where there are too few, the workers share those
    // cores. When the last ends, the workers go back to every core the owner may run on then,
    // so that the pool follows its process to other cores from one piece of work to the next.
    // Made and ended on the owner's thread.
    class CoresApart {
    public:
        explicit CoresApart(WorkerPool& pool);
        ~CoresApart();
        CoresApart(const CoresApart&) = delete;
        CoresApart& operator=(const CoresApart&) = delete;

    private:
        WorkerPool& pool;
    };

private:
    friend class JobGroup;
    class GroupDone;
    class Idle;

    void StartWorkers();
    void Serve(unsigned index);
    // Runs a job on this thread as `thread`, handing its error to its group, then counts it
    // ended; without the lock.
    void Run(QueuedJob& queued, unsigned thread) noexcept;
    void RethrowError(JobGroup& group);
    // A wait has been held up by a worker: the workers go from cores of their own.
    void LetWorkersGo() noexcept;
    void Stop();
    void CheckCaller() const;

    unsigned workerCount;
    const std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    JobQueue queue;
    WakeChain wake;
    std::size_t running = 0; // jobs started and not yet ended, on any thread
    bool stopping = false;
    std::vector<StackSizedThread> threads; // touched by the owner's thread alone
    // The owner's alone: the work that wants cores apart, and whether the workers are.
    unsigned coresApartAsked = 0;
    bool workersApart = false;
    Meeting meeting { [this] { LetWorkersGo(); } };
};

} // namespace platform::Threading
