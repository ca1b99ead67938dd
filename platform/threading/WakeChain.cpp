#include "platform/threading/WakeChain.h"

#include <thread>

namespace platform::Threading {

namespace {

// A moment's rest for a core that polls, which leaves the core to the other thread on it.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

} // namespace

void WakeChain::Await(Ticket ticket)
{
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    while (!Came(ticket) && std::chrono::steady_clock::now() < until)
        Pause();
    std::unique_lock lock(mutex);
    // Counted asleep before the count of work is read again, while Queued counts the work before
    // it reads this: one of the two sees the other.
    sleeping.fetch_add(1, std::memory_order_seq_cst);
    while (!Came(ticket)) {
        sleepers.wait(lock);
        waking = false; // up, whether it finds work or another took it first
    }
    sleeping.fetch_sub(1, std::memory_order_relaxed);
}

void WakeChain::Queued()
{
    queued.fetch_add(1, std::memory_order_seq_cst);
    PassOn();
}

void WakeChain::PassOn()
{
    if (sleeping.load(std::memory_order_seq_cst) == 0) return;
    const std::lock_guard lock(mutex);
    // Under the lock a sleeper counted is waiting, and the one woken clears the flag when up.
    if (waking || sleeping.load(std::memory_order_relaxed) == 0) return;
    waking = true;
    sleepers.notify_one();
}

void WakeChain::WakeAll()
{
    queued.fetch_add(1, std::memory_order_seq_cst);
    const std::lock_guard lock(mutex);
    sleepers.notify_all();
}

} // namespace platform::Threading
