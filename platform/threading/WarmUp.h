#pragma once
// Work that readies the process for its first long task while it waits for its first input, so
// that the first press costs what a later one does: memory touched once (a page the system gives
// costs a fault the first time it is written, a few microseconds, and many threads faulting at
// once wait on each other), files Qt reads on first use. Parts that have such work register it
// with a static WarmUp; the start-up runs each once, on the message loop's first turn, after
// the workers have started. Free of Qt. Nothing else.

#include <cstddef>

namespace platform::Threading {

class WarmUp {
public:
    // `work` may fail for want of memory or else: it is then left for the work itself to meet.
    explicit WarmUp(void (*work)()) noexcept;
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

    // Enough for the parts there are.
    static constexpr int kMostWarmUps = 8;
};

// Runs every warm-up registered, once, in the order registered.
void RunWarmUps() noexcept;

// Has the system give the pages of `memory` now, as written ones (their contents stay as they
// are), so that their first use costs no faults.
void TouchPages(void* memory, std::size_t size) noexcept;

} // namespace platform::Threading
