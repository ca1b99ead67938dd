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

void WakeChain::Look() const
{
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    while (
        queuedJobs.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until)
        Pause();
}

} // namespace platform::Threading
