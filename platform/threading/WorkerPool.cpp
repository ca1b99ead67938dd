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

// A worker's deepest call (a job that rasterises, decodes or reads, and the error it may end
// in) takes under 16 KiB, sanitizers included. A thread's default of 8 MiB would reserve 112 MiB
// of address space on 15 cores, which a process under a limit needs for its window. A
// sanitizer's runtime reports a fault on the thread that met it, in deep calls of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kWorkerStackBytes = 1 << 20;
#else
constexpr std::size_t kWorkerStackBytes = 128 << 10;
#endif

// The pool whose job this thread is running, if any.
thread_local const WorkerPool* runningJobOf = nullptr;

// A moment's rest for a core that polls, which leaves it to the other thread on the core.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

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
        assert(first.empty() && computations.empty() && running == 0
            && "the worker count changes with no job at work");
    }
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
        workerCount = unsigned(threads.size()); // go on with the threads there are
    }
}

void WorkerPool::Submit(Group& group, Job job, Work work)
{
    CheckCaller();
    assert((!group.pool || group.pool == this) && "a group's jobs go to one pool");
    group.pool = this;
    Start();
    if (workerCount > 0) {
        Queued entry { &group, std::move(job), work != Work::Read };
        try {
            bool wake;
            {
                const std::lock_guard lock(mutex);
                // Leaves `entry` whole if it throws.
                (work == Work::Compute ? computations : first).push_back(std::move(entry));
                queuedCount.fetch_add(1, std::memory_order_relaxed);
                ++group.outstanding;
                wake = sleeping > 0 && !waking;
                waking = waking || wake;
            }
            if (wake) queued.notify_one();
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
    if ((awaited == &group && group.outstanding == 0)
        || (awaitingIdle && running == 0 && !HasQueued()))
        progress.notify_one(); // the owner, the only one that waits on it
}

bool WorkerPool::AwaitGroup(const Group& group, std::unique_lock<std::mutex>& lock,
    std::optional<std::chrono::steady_clock::duration> timeout)
{
    awaited = &group;
    const auto done = [&group] { return group.outstanding == 0; };
    const bool finished
        = timeout ? progress.wait_for(lock, *timeout, done) : (progress.wait(lock, done), true);
    awaited = nullptr;
    return finished;
}

void WorkerPool::RethrowError(Group& group, std::unique_lock<std::mutex>& lock)
{
    if (!group.error) return;
    const std::exception_ptr error = std::exchange(group.error, nullptr);
    lock.unlock();
    std::rethrow_exception(error);
}

WorkerPool::Queued WorkerPool::Dequeue(Queue& queue, Queue::iterator at)
{
    Queued taken = std::move(*at);
    queue.erase(at);
    queuedCount.fetch_sub(1, std::memory_order_relaxed);
    ++running;
    return taken;
}

bool WorkerPool::RunQueuedHere(const Group* group, std::unique_lock<std::mutex>& lock)
{
    const auto mine = [group](const Queued& queued) {
        return queued.computes && (!group || queued.group == group);
    };
    Queue* queue = &first;
    auto next = std::find_if(first.begin(), first.end(), mine);
    if (next == first.end()) {
        queue = &computations;
        next = group ? std::find_if(computations.begin(), computations.end(), mine)
                     : computations.begin();
        if (next == computations.end()) return false;
    }
    Queued taken = Dequeue(*queue, next);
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
    AwaitGroup(group, lock);
    RethrowError(group, lock);
}

bool WorkerPool::WaitFor(Group& group, std::chrono::steady_clock::duration timeout)
{
    CheckCaller();
    std::unique_lock lock(mutex);
    if (!AwaitGroup(group, lock, timeout)) return false;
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
                AwaitGroup(group, lock, std::chrono::milliseconds(4));
        }
        OfferLoopTurn(Step::Large);
    }
}

void WorkerPool::Drop(Group& group) noexcept
{
    std::unique_lock lock(mutex);
    const auto mine = [&group](const Queued& queued) { return queued.group == &group; };
    for (Queue* queue : { &first, &computations }) {
        const auto count = std::size_t(std::count_if(queue->begin(), queue->end(), mine));
        group.outstanding -= count;
        queuedCount.fetch_sub(count, std::memory_order_relaxed);
        std::erase_if(*queue, mine);
    }
    AwaitGroup(group, lock);
    group.error = nullptr;
}

void WorkerPool::Stop()
{
    {
        std::unique_lock lock(mutex);
        awaitingIdle = true;
        progress.wait(lock, [this] { return !HasQueued() && running == 0; });
        awaitingIdle = false;
        stopping = true;
    }
    queued.notify_all();
    for (StackSizedThread& thread : threads)
        thread.join();
    threads.clear();
    stopping = false;
}

void WorkerPool::Serve(unsigned index)
{
    // How long a worker out of work looks for more before it sleeps.
    constexpr std::chrono::microseconds kLookBeforeSleeping(500);
    std::unique_lock lock(mutex);
    for (;;) {
        if (!HasQueued() && !stopping) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
            while (queuedCount.load(std::memory_order_relaxed) == 0
                && std::chrono::steady_clock::now() < until)
                Pause();
            lock.lock();
            ++sleeping;
            while (!HasQueued() && !stopping) {
                queued.wait(lock);
                waking = false; // up, whether it finds work or another took it first
            }
            --sleeping;
        }
        Queue& queue = !first.empty() ? first : computations;
        if (queue.empty()) return; // stopping, with nothing left to do
        Queued next = Dequeue(queue, queue.begin());
        // Work waits still and a worker sleeps: this one wakes it, rather than whoever queued
        // the work, so that the wakes spread over the workers as they come up.
        const bool wake = HasQueued() && sleeping > 0 && !waking;
        waking = waking || wake;
        lock.unlock();
        if (wake) queued.notify_one();
        Run(*next.group, next.job, index);
        next.job = nullptr; // what it holds goes outside the lock
        lock.lock();
        Finished(*next.group);
    }
}

} // namespace platform::Threading
