/*
 * Fits the pool when made, and leaves holding cores apart to a loop turn.
 */
#include "platform/threading/PressCores.h"

namespace platform::Threading {

PressCores::PressCores(WorkerPool& pool)
    : pool(pool)
    , firstTurn([this](Step) { HoldApart(); })
{
    pool.FitToTheCores();
}

void PressCores::HoldApart() noexcept
{
    // Runs at every turn; once held, later turns change nothing.
    if (!apart) apart.emplace(pool);
}

} // namespace platform::Threading
