#include "platform/threading/WaitGivingTurns.h"

#include "platform/threading/LoopTurns.h"

#include <chrono>

namespace platform::Threading {

void WaitGivingTurns(WorkerPool& pool, JobGroup& group)
{
    constexpr std::chrono::milliseconds kLongestWithoutATurn(4);
    while (!pool.WaitFor(group, std::chrono::steady_clock::duration::zero())) {
        const bool ran = pool.RunWaitingJob(&group) || pool.RunWaitingJob(nullptr);
        if (!ran && pool.WaitFor(group, kLongestWithoutATurn)) return;
        // Having had nothing to run, the caller waits for data still on its way.
        OfferLoopTurn(ran ? Step::Large : Step::Wait);
    }
}

} // namespace platform::Threading
