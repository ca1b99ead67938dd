#include "platform/threading/WorkerPool.h"

#include "platform/threading/LoopTurns.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

#include <sched.h>

namespace platform::Threading {

namespace {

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

WorkerPool::Group::~Group()
{
    if (pool) pool->Drop(*this);
}

void WorkerPool::CheckCaller() const
{
    assert(std::this_thread::get_id() == owner && "a worker pool is called by its owner alone");
    assert(runningJobOf != this && "a job must not call its pool");
}

void WorkerPool::SetWorkers(unsigned count)
{
    CheckCaller();
    {
        const std::lock_guard lock(mutex);
        assert(reads.empty() && computations.empty() && running == 0
            && "the worker count changes with no job at work");
    }
    Stop();
    workerCount = count;
}

void WorkerPool::StartWorkers()
{
    try {
        threads.reserve(workerCount);
        while (threads.size() < workerCount) {
            const auto index = unsigned(threads.size());
            threads.emplace_back([this, index] { Serve(index); });
        }
    } catch (const std::exception&) {
        workerCount = unsigned(threads.size()); // go on with the threads there are
    }
}

void WorkerPool::Submit(Group& group, Job job, Work work)
{
    CheckCaller();
    assert((!group.pool || group.pool == this) && "a group's jobs go to one pool");
    group.pool = this;
    if (workerCount > 0 && threads.empty()) StartWorkers();
    if (workerCount > 0) {
        Queued entry { &group, std::move(job) };
        try {
            {
                const std::lock_guard lock(mutex);
                // Leaves `entry` whole if it throws.
                (work == Work::Read ? reads : computations).push_back(std::move(entry));
                ++group.outstanding;
            }
            queued.notify_one();
            return;
        } catch (const std::bad_alloc&) {
            job = std::move(entry.job); // no room to queue it: it runs here
        }
    }
    {
        const std::lock_guard lock(mutex);
        ++group.outstanding;
        ++running;
    }
    Run(group, job, workerCount);
    const std::lock_guard lock(mutex);
    Finished(group);
}

void WorkerPool::Run(Group& group, const Job& job, unsigned thread) noexcept
{
    const WorkerPool* const outer = std::exchange(runningJobOf, this);
    try {
        job(thread);
    } catch (...) {
        const std::lock_guard lock(mutex);
        if (!group.error) group.error = std::current_exception();
    }
    runningJobOf = outer;
}

void WorkerPool::Finished(Group& group) noexcept
{
    --group.outstanding;
    --running;
    progress.notify_all();
}

void WorkerPool::RethrowError(Group& group, std::unique_lock<std::mutex>& lock)
{
    if (!group.error) return;
    const std::exception_ptr error = std::exchange(group.error, nullptr);
    lock.unlock();
    std::rethrow_exception(error);
}

bool WorkerPool::RunQueuedHere(const Group* group, std::unique_lock<std::mutex>& lock)
{
    const auto next = group
        ? std::find_if(computations.begin(), computations.end(),
              [group](const Queued& queued) { return queued.group == group; })
        : computations.begin();
    if (next == computations.end()) return false;
    Queued taken = std::move(*next);
    computations.erase(next);
    ++running;
    lock.unlock();
    Run(*taken.group, taken.job, workerCount);
    taken.job = nullptr; // what it holds goes outside the lock
    lock.lock();
    Finished(*taken.group);
    return true;
}

void WorkerPool::Wait(Group& group)
{
    CheckCaller();
    std::unique_lock lock(mutex);
    while (RunQueuedHere(&group, lock)) { }
    progress.wait(lock, [&group] { return group.outstanding == 0; });
    RethrowError(group, lock);
}

bool WorkerPool::WaitFor(Group& group, std::chrono::steady_clock::duration timeout)
{
    CheckCaller();
    std::unique_lock lock(mutex);
    if (!progress.wait_for(lock, timeout, [&group] { return group.outstanding == 0; }))
        return false;
    RethrowError(group, lock);
    return true;
}

void WorkerPool::WaitGivingTurns(Group& group)
{
    CheckCaller();
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (group.outstanding == 0) {
                RethrowError(group, lock);
                return;
            }
            if (!RunQueuedHere(&group, lock) && !RunQueuedHere(nullptr, lock))
                progress.wait_for(lock, std::chrono::milliseconds(4),
                    [&group] { return group.outstanding == 0; });
        }
        OfferLoopTurn(Step::Large);
    }
}

void WorkerPool::Drop(Group& group) noexcept
{
    std::unique_lock lock(mutex);
    const auto mine = [&group](const Queued& queued) { return queued.group == &group; };
    for (Queue* queue : { &reads, &computations }) {
        group.outstanding -= std::size_t(std::count_if(queue->begin(), queue->end(), mine));
        std::erase_if(*queue, mine);
    }
    progress.wait(lock, [&group] { return group.outstanding == 0; });
    group.error = nullptr;
}

void WorkerPool::Stop()
{
    {
        std::unique_lock lock(mutex);
        progress.wait(lock, [this] { return reads.empty() && computations.empty() && running == 0; });
        stopping = true;
    }
    queued.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    stopping = false;
}

void WorkerPool::Serve(unsigned index)
{
    std::unique_lock lock(mutex);
    for (;;) {
        queued.wait(lock, [this] { return stopping || !reads.empty() || !computations.empty(); });
        Queue* const queue = !reads.empty() ? &reads : &computations;
        if (queue->empty()) return; // stopping, with nothing left to do
        Queued next = std::move(queue->front());
        queue->pop_front();
        ++running;
        lock.unlock();
        Run(*next.group, next.job, index);
        next.job = nullptr; // what it holds goes outside the lock
        lock.lock();
        Finished(*next.group);
    }
}

} // namespace platform::Threading
