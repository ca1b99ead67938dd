/*
 * Runs jobs on worker threads and on the owner's own thread. Submit queues a job under the mutex
 * and signals the wake chain; a worker in Serve takes it, and Run executes it, records its error
 * and end in its group, then tells the meeting. The owner's waits are small objects the meeting
 * asks whether their condition has come, and Wait's also runs jobs meanwhile. The mutex guards the
 * queue, `running` and the groups' counts, so it must be free whenever the owner waits or a job
 * runs.
 */
#include "platform/threading/WorkerPool.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/WorkerCores.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include <sched.h>

namespace platform::Threading {

namespace {

// Counts the cores this process may use, not those of the machine. A mask of 4 cores gives Shared
// 3 workers; a failed call gives 1, so no workers, and the subtraction there never wraps below
// zero.
unsigned CoresAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return unsigned(std::max(1, CPU_COUNT(&set)));
}

// The pool whose job this thread is running, if any.
thread_local const WorkerPool* runningJobOf = nullptr;

} // namespace

WorkerPool& WorkerPool::Shared()
{
    // Made on the first call, whose thread thereby becomes the owner.
    static WorkerPool pool(CoresAvailable() - 1);
    return pool;
}

WorkerPool::WorkerPool(unsigned workers)
    : workerCount(workers)
{
}

WorkerPool::~WorkerPool()
{
    Stop();
}

void WorkerPool::CheckCaller() const
{
    SEGDRAW_CONTRACT(
        std::this_thread::get_id() == owner, "a worker pool is called by its owner alone");
    // A job run on the owner's thread passes the check above; this one catches it.
    SEGDRAW_CONTRACT(runningJobOf != this, "a job must not call its pool");
}

void WorkerPool::SetWorkers(unsigned count)
{
    CheckCaller();
    {
        const std::lock_guard lock(mutex);
        SEGDRAW_CONTRACT(
            queue.Empty() && running == 0, "the worker count changes with no job at work");
    }
    // The lock is released by now, as Stop takes the same mutex. The new workers start with the
    // next Start or Submit.
    Stop();
    workerCount = count;
}

void WorkerPool::Start()
{
    CheckCaller();
    if (workerCount > 0 && threads.empty()) StartWorkers();
}

void WorkerPool::StartWorkers()
{
    try {
        threads.reserve(workerCount);
        while (threads.size() < workerCount) {
            const auto index = unsigned(threads.size());
            threads.emplace_back(kWorkerStackBytes, [this, index] { Serve(index); });
        }
    } catch (const std::exception&) {
        // If 8 were asked for and the sixth fails, the count becomes 5 and the owner's index drops
        // from 8 to 5; arrays sized for the larger count still suffice.
        workerCount = unsigned(threads.size()); // go on with the threads there are
    }
}

void WorkerPool::Submit(JobGroup& group, Job job, Priority priority, Runner runner)
{
    CheckCaller();
    SEGDRAW_CONTRACT(!group.pool || group.pool == this, "a group's jobs go to one pool");
    group.pool = this;
    // Comes before workerCount is read, since a failed start may lower it to 0.
    Start();
    QueuedJob queued { &group, std::move(job), runner };
    if (workerCount > 0) {
        try {
            {
                const std::lock_guard lock(mutex);
                // Pushed before it is counted: if Push throws, the group is unchanged and the path
                // below counts the job once.
                queue.Push(std::move(queued), priority);
                group.Added();
            }
            wake.Queued();
            return;
        } catch (const std::bad_alloc&) {
            // No room to queue it (Push left it whole): it runs here.
        }
    }
    {
        const std::lock_guard lock(mutex);
        group.Added();
        ++running;
    }
    Run(queued, OwnerIndex());
}

// The caller must already have raised `running`, which is lowered here.
void WorkerPool::Run(QueuedJob& queued, unsigned thread) noexcept
{
    const WorkerPool* const outer = std::exchange(runningJobOf, this);
    std::exception_ptr error;
    try {
        queued.job(thread);
    } catch (...) {
        error = std::current_exception();
    }
    runningJobOf = outer;
    // Also before Ended, after which a waiter may destroy what the job refers to.
    queued.job = nullptr; // what it holds goes outside the lock
    {
        const std::lock_guard lock(mutex);
        if (error) queued.group->Failed(std::move(error));
        queued.group->Ended();
        --running;
    }
    // The group may be gone by now, so only the pool is touched.
    meeting.Finished();
}

// What the owner waits for in Wait, WaitFor and Abandon: every job of a group ended. Meanwhile
// it runs the group's jobs that a caller may run, and with `anyGroup`, any group's once the
// group's are all started.
class WorkerPool::GroupDone final : public Meeting::Awaited {
public:
    GroupDone(WorkerPool& pool, const JobGroup& group, bool runsJobs, bool anyGroup)
        : pool(pool)
        , group(group)
        , runsJobs(runsJobs)
        , anyGroup(anyGroup)
    {
    }
    bool Came() override
    {
        const std::lock_guard lock(pool.mutex);
        return group.Done();
    }
    bool WorkHere() override
    {
        return runsJobs && (pool.RunWaitingJob(&group) || (anyGroup && pool.RunWaitingJob(nullptr)));
    }

private:
    WorkerPool& pool;
    const JobGroup& group;
    const bool runsJobs, anyGroup;
};

// What the pool's end waits for: no job left, queued or running.
class WorkerPool::Idle final : public Meeting::Awaited {
public:
    explicit Idle(WorkerPool& pool)
        : pool(pool)
    {
    }
    bool Came() override
    {
        const std::lock_guard lock(pool.mutex);
        // Taking a job and raising `running` share one lock, so no job slips between the two
        // tests.
        return pool.queue.Empty() && pool.running == 0;
    }

private:
    WorkerPool& pool;
};

void WorkerPool::RethrowError(JobGroup& group)
{
    std::exception_ptr error;
    {
        const std::lock_guard lock(mutex);
        error = group.TakeError();
    }
    if (error) std::rethrow_exception(error);
}

bool WorkerPool::RunWaitingJob(const JobGroup* group)
{
    CheckCaller();
    std::optional<QueuedJob> taken;
    {
        const std::lock_guard lock(mutex);
        taken = queue.TakeForCaller(group);
        if (!taken) return false;
        ++running;
    }
    Run(*taken, OwnerIndex());
    return true;
}

void WorkerPool::Wait(JobGroup& group, Meeting::Turns* turns)
{
    CheckCaller();
    GroupDone done(*this, group, true, turns != nullptr);
    meeting.Await(done, turns);
    RethrowError(group);
}

bool WorkerPool::WaitFor(JobGroup& group, std::chrono::steady_clock::duration timeout)
{
    CheckCaller();
    GroupDone done(*this, group, false, false);
    // On a timeout the group's error stays for a later wait.
    if (!meeting.Await(done, nullptr, std::chrono::steady_clock::now() + timeout)) return false;
    RethrowError(group);
    return true;
}

void WorkerPool::LetWorkersGo() noexcept
{
    if (!workersApart) return;
    LetCoresGo(threads);
    workersApart = false;
}

WorkerPool::CoresApart::CoresApart(WorkerPool& pool)
    : pool(pool)
{
    pool.CheckCaller();
    if (pool.coresApartAsked++ > 0) return;
    // Threads must exist before they can be placed; ones started later would not be.
    pool.Start();
    pool.workersApart = KeepCoresApart(pool.threads);
}

WorkerPool::CoresApart::~CoresApart()
{
    pool.CheckCaller();
    if (--pool.coresApartAsked > 0) return;
    // Also where they were not each on a core of their own, but on the owner's cores then.
    LetCoresGo(pool.threads);
    pool.workersApart = false;
}

void WorkerPool::Abandon(JobGroup& group) noexcept
{
    SEGDRAW_CONTRACT(
        std::this_thread::get_id() == owner, "a group is abandoned on its pool's owner");
    {
        const std::lock_guard lock(mutex);
        // Submit counted each dropped job, so each must be ended or the wait below would never
        // finish.
        for (std::size_t dropped = queue.Drop(group); dropped > 0; --dropped)
            group.Ended();
    }
    GroupDone done(*this, group, false, false);
    meeting.Await(done);
    const std::lock_guard lock(mutex);
    group.TakeError(); // no one waits for it any more
}

void WorkerPool::Drop(JobGroup& group) noexcept
{
    CheckCaller();
    const std::lock_guard lock(mutex);
    for (std::size_t dropped = queue.Drop(group); dropped > 0; --dropped)
        group.Ended();
}

void WorkerPool::Stop()
{
    Idle idle(*this);
    meeting.Await(idle);
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.WakeAll();
    for (StackSizedThread& thread : threads)
        thread.join();
    threads.clear();
    // No worker is left to read this, so no lock is needed; cleared so that a later Start works.
    stopping = false;
}

void WorkerPool::Serve(unsigned index)
{
    for (;;) {
        // Taken before looking at the queue, so that work queued between the look and Await is not
        // slept through.
        const WakeChain::Ticket ticket = wake.Take();
        std::optional<QueuedJob> next;
        bool more = false;
        {
            const std::lock_guard lock(mutex);
            next = queue.TakeForWorker();
            // Tested only when no job was taken, so stopping leaves none behind.
            if (!next && stopping) return; // with nothing left to do
            if (next) {
                ++running;
                more = !queue.Empty();
            }
        }
        if (!next) {
            wake.Await(ticket);
            continue;
        }
        // Work waits still and a worker may sleep: this one wakes it, rather than whoever
        // queued the work.
        if (more) wake.PassOn();
        Run(*next, index);
    }
}

} // namespace platform::Threading
