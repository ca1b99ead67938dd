#include "platform/threading/PressCores.h"

namespace platform::Threading {

PressCores::PressCores(WorkerPool& pool)
    : pool(pool)
    , firstTurn(HoldApart, this)
{
    pool.FitToTheCores();
}

void PressCores::HoldApart(void* cores, Step /*step*/) noexcept
{
    PressCores& press = *static_cast<PressCores*>(cores);
    if (!press.apart) press.apart.emplace(press.pool);
}

} // namespace platform::Threading
