#pragma once
// How a worker pool's workers wait for work and are woken: an event count with a lock of its
// own, which knows nothing of the jobs. A worker takes a ticket before it looks for work; if it
// finds none it waits with that ticket, and any work queued after the ticket was taken ends the
// wait, so that no wake is lost between looking and sleeping. Waking a thread that sleeps costs
// its waker tens of microseconds (an interrupt to another core, dearer still on a virtual
// machine), as much as a small job. So:
// - a worker out of work looks for more a while (spins, taking no lock) before it sleeps, for
//   about what a wake costs: looking longer saves no more than the wake, and takes the core from
//   whatever else would run there, a neighbour's program or the window's thread;
// - a worker is woken only when one sleeps and none is being woken already;
// - a worker that takes a job while more wait wakes the next (PassOn), so that wakes spread over
//   the workers as they come up instead of piling on whoever queues the work.
// Any thread may call it. Free of Qt.
//
// Calls that can wait: Await alone, a worker's wait for work, never the owner's; the others take
// its lock a moment at most.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::Threading {

class WakeChain {
public:
    using Ticket = std::uint64_t;

    // How long a worker out of work looks for more before it sleeps.
    static constexpr std::chrono::microseconds kLookBeforeSleeping { 50 };

    // Taken before looking for work.
    Ticket Take() const { return queued.load(std::memory_order_seq_cst); }
    // Until work is queued (or all are woken) after the ticket was taken: first a while looking,
    // then asleep. At once if that has happened already.
    void Await(Ticket ticket);

    // Work was queued: a worker asleep is woken, unless one is being woken already.
    void Queued();
    // A worker that took a job while more wait: the next asleep is woken, as Queued would.
    void PassOn();
    // Every worker waiting, asleep or looking, comes up: for stopping.
    void WakeAll();

private:
    bool Came(Ticket ticket) const { return queued.load(std::memory_order_seq_cst) != ticket; }

    std::atomic<Ticket> queued = 0; // how often work has been queued, read without the lock
    std::atomic<unsigned> sleeping = 0; // changed under the lock, read without it first
    std::mutex mutex;
    std::condition_variable sleepers;
    bool waking = false; // under the lock: a worker has been woken and is not up yet
};

} // namespace platform::Threading
