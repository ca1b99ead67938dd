#include "platform/threading/WorkerPool.h"

#include "platform/threading/LoopTurns.h"

#include <algorithm>

#include <sched.h>

namespace platform::Threading {

namespace {

constexpr std::size_t kQueuedPerWorker = 2;

unsigned CoresAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return unsigned(std::max(1, CPU_COUNT(&set)));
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

void WorkerPool::SetWorkers(unsigned count)
{
    Stop();
    workerCount = count;
}

void WorkerPool::Submit(Group& group, Job job)
{
    if (workerCount == 0) {
        job(0);
        return;
    }
    if (threads.empty()) {
        for (unsigned index = 0; index < workerCount; ++index)
            threads.emplace_back([this, index] { Work(index); });
    }
    {
        std::unique_lock lock(mutex);
        progress.wait(lock, [this] { return queue.size() < kQueuedPerWorker * workerCount; });
        ++group.outstanding;
        queue.push_back({ &group, std::move(job) });
    }
    work.notify_one();
}

void WorkerPool::Wait(Group& group)
{
    std::unique_lock lock(mutex);
    progress.wait(lock, [&group] { return group.outstanding == 0; });
}

bool WorkerPool::WaitFor(Group& group, std::chrono::steady_clock::duration timeout)
{
    std::unique_lock lock(mutex);
    return progress.wait_for(lock, timeout, [&group] { return group.outstanding == 0; });
}

void WorkerPool::WaitGivingTurns(Group& group)
{
    while (!WaitFor(group, std::chrono::milliseconds(4)))
        OfferLoopTurn(Step::Large);
}

void WorkerPool::Stop()
{
    {
        std::unique_lock lock(mutex);
        progress.wait(lock, [this] { return queue.empty(); });
        stopping = true;
    }
    work.notify_all();
    for (std::thread& thread : threads)
        thread.join(); // each finishes the job it runs first
    threads.clear();
    stopping = false;
}

void WorkerPool::Work(unsigned index)
{
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return; // stopping, with nothing left to do
        Queued next = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        progress.notify_all(); // room in the queue
        next.job(index);
        lock.lock();
        --next.group->outstanding;
        progress.notify_all();
    }
}

} // namespace platform::Threading
