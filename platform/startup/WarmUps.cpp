/*
 * Keeps the one handed-down readying, without a lock, and runs warm-ups on the calling thread.
 */
#include "platform/startup/WarmUps.h"

#include "platform/threading/LoopTurns.h"

namespace platform::Startup {

namespace {

Readying handedDown;

} // namespace

void HandDown(Readying readying) noexcept
{
    // Only the span is copied: the array behind it must outlive the run.
    handedDown = readying;
}

const Readying& HandedDown() noexcept
{
    return handedDown;
}

bool RunWarmUps(std::span<const WarmUp> warmUps) noexcept
{
    if (Threading::InLoopsPartOfATurn()) return false;
    for (const WarmUp warmUp : warmUps) {
        // A throw costs its own warm-up, not the rest.
        try {
            warmUp();
        } catch (...) {
        }
    }
    return true;
}

} // namespace platform::Startup
