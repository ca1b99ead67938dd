#pragma once
// How a worker pool's workers wait for work and are woken. Waking a thread that sleeps costs its
// waker tens of microseconds (an interrupt to another core, dearer still on a virtual machine),
// as much as a small job. So:
// - a worker out of work looks for more a while (spins, without the lock) before it sleeps;
// - a worker is woken only when one sleeps and none is being woken already;
// - a worker that takes a job while more wait wakes the next, so that wakes spread over the
//   workers as they come up instead of piling on whoever queues the work.
// The pool's mutex guards what is not atomic here; the functions that take a lock say so. Free
// of Qt.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace platform::Threading {

class WakeChain {
public:
    // How long a worker out of work looks for more before it sleeps.
    static constexpr std::chrono::microseconds kLookBeforeSleeping { 500 };

    // With the lock held: how many jobs are queued now, for the workers that look.
    void Queued(std::size_t jobs) { queuedJobs.store(jobs, std::memory_order_relaxed); }

    // With the lock held: whether this caller is to wake a worker (with Wake, once it has let
    // the lock go), since one sleeps and none is being woken.
    bool TakeTurnToWake()
    {
        const bool wake = sleeping > 0 && !waking;
        waking = waking || wake;
        return wake;
    }
    void Wake() { sleepers.notify_one(); }
    // Every worker, asleep or about to sleep, comes up: for stopping.
    void WakeAll() { sleepers.notify_all(); }

    // Until `ready()` holds, with the lock held on entry and on return: first a while without
    // the lock, looking, then asleep.
    template <class Ready> void Await(std::unique_lock<std::mutex>& lock, const Ready& ready)
    {
        if (ready()) return;
        lock.unlock();
        Look();
        lock.lock();
        ++sleeping;
        while (!ready()) {
            sleepers.wait(lock);
            waking = false; // up, whether it finds work or another took it first
        }
        --sleeping;
    }

private:
    // Until a job is queued or the time to look has passed.
    void Look() const;

    std::condition_variable sleepers;
    std::atomic<std::size_t> queuedJobs = 0; // read without the lock
    std::size_t sleeping = 0; // workers asleep on `sleepers`
    bool waking = false; // a worker has been woken and is not up yet
};

} // namespace platform::Threading
