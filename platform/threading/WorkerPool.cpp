#include "platform/threading/WorkerPool.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/CpuQuota.h"
#include "platform/threading/WorkerCores.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

namespace platform::Threading {

namespace {

// The pool whose job this thread is running, if any.
thread_local const WorkerPool* runningJobOf = nullptr;

} // namespace

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(CoresToUse() - 1, true);
    return pool;
}

WorkerPool::WorkerPool(unsigned workers)
    : WorkerPool(workers, false)
{
}

WorkerPool::WorkerPool(unsigned workers, bool followsTheCores)
    : workerCount(workers)
    , followsTheCores(followsTheCores)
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
    Stop();
    workerCount = count;
    followsTheCores = false;
}

void WorkerPool::FollowTheCores(unsigned most)
{
    followsTheCores = true;
    mostWorkers = most;
    FitToTheCores();
}

void WorkerPool::FitToTheCores()
{
    CheckCaller();
    SEGDRAW_CONTRACT(coresApartAsked == 0, "the pool is fitted to the cores with none held apart");
    if (!followsTheCores) return;
    const unsigned fit = std::min(CoresToUse() - 1, mostWorkers);
    if (fit == workerCount) return;
    SetWorkers(fit);
    followsTheCores = true;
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
        workerCount = unsigned(threads.size()); // go on with the threads there are
    }
}

void WorkerPool::Submit(JobGroup& group, Job job, Priority priority, Runner runner)
{
    CheckCaller();
    SEGDRAW_CONTRACT(!group.pool || group.pool == this, "a group's jobs go to one pool");
    group.pool = this;
    Start();
    QueuedJob queued { &group, std::move(job), runner };
    if (workerCount > 0) {
        try {
            {
                const std::lock_guard lock(mutex);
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
    queued.job = nullptr; // what it holds goes outside the lock
    const std::lock_guard lock(mutex);
    if (error) queued.group->Failed(std::move(error));
    queued.group->Ended();
    --running;
    if ((awaited == queued.group && queued.group->Done())
        || (awaitingIdle && running == 0 && queue.Empty()))
        ownerWakes.notify_one();
}

bool WorkerPool::AwaitGroup(const JobGroup& group, std::unique_lock<std::mutex>& lock,
    const std::chrono::steady_clock::duration* timeout)
{
    awaited = &group;
    const auto done = [&group] { return group.Done(); };
    const bool finished
        = timeout ? ownerWakes.wait_for(lock, *timeout, done) : (ownerWakes.wait(lock, done), true);
    awaited = nullptr;
    return finished;
}

void WorkerPool::AwaitGroupLettingGo(const JobGroup& group, std::unique_lock<std::mutex>& lock)
{
    const std::chrono::steady_clock::duration patience = kHeldUp;
    if (workersApart && !AwaitGroup(group, lock, &patience)) {
        lock.unlock();
        LetWorkersGo();
        lock.lock();
    }
    AwaitGroup(group, lock, nullptr);
}

void WorkerPool::RethrowError(JobGroup& group, std::unique_lock<std::mutex>& lock)
{
    const std::exception_ptr error = group.TakeError();
    if (!error) return;
    lock.unlock();
    std::rethrow_exception(error);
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

void WorkerPool::Wait(JobGroup& group)
{
    while (RunWaitingJob(&group)) { }
    std::unique_lock lock(mutex);
    AwaitGroupLettingGo(group, lock);
    RethrowError(group, lock);
}

bool WorkerPool::WaitFor(JobGroup& group, std::chrono::steady_clock::duration timeout)
{
    CheckCaller();
    std::unique_lock lock(mutex);
    if (!AwaitGroup(group, lock, &timeout)) {
        lock.unlock();
        HeldUpBy(group);
        return false;
    }
    heldUpBy = nullptr;
    RethrowError(group, lock);
    return true;
}

// A wait that gives turns waits a few milliseconds at a time, running jobs and turns between:
// the time counts from the first of its waits that found the group not done.
void WorkerPool::HeldUpBy(const JobGroup& group)
{
    const auto now = std::chrono::steady_clock::now();
    if (heldUpBy != &group) {
        heldUpBy = &group;
        heldUpSince = now;
    } else if (workersApart && now - heldUpSince >= kHeldUp) {
        LetWorkersGo();
    }
}

void WorkerPool::LetWorkersGo() noexcept
{
    LetCoresGo(threads);
    workersApart = false;
}

WorkerPool::CoresApart::CoresApart(WorkerPool& pool)
    : pool(pool)
{
    pool.CheckCaller();
    if (pool.coresApartAsked++ > 0) return;
    pool.Start();
    pool.heldUpBy = nullptr;
    pool.workersApart = KeepCoresApart(pool.threads);
}

WorkerPool::CoresApart::~CoresApart()
{
    pool.CheckCaller();
    if (--pool.coresApartAsked == 0) pool.LetWorkersGo();
}

void WorkerPool::Abandon(JobGroup& group) noexcept
{
    SEGDRAW_CONTRACT(
        std::this_thread::get_id() == owner, "a group is abandoned on its pool's owner");
    std::unique_lock lock(mutex);
    for (std::size_t dropped = queue.Drop(group); dropped > 0; --dropped)
        group.Ended();
    AwaitGroupLettingGo(group, lock);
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
    {
        std::unique_lock lock(mutex);
        awaitingIdle = true;
        ownerWakes.wait(lock, [this] { return queue.Empty() && running == 0; });
        awaitingIdle = false;
        stopping = true;
    }
    wake.WakeAll();
    for (StackSizedThread& thread : threads)
        thread.join();
    threads.clear();
    stopping = false;
}

void WorkerPool::Serve(unsigned index)
{
    for (;;) {
        const WakeChain::Ticket ticket = wake.Take();
        std::optional<QueuedJob> next;
        bool more = false;
        {
            const std::lock_guard lock(mutex);
            next = queue.TakeForWorker();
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
