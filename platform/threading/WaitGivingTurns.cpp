#include "platform/threading/WaitGivingTurns.h"

#include "platform/threading/LoopTurns.h"

#include <chrono>

namespace platform::Threading {

void WaitGivingTurns(WorkerPool& pool, JobGroup& group)
{
    constexpr std::chrono::milliseconds kLongestWithoutATurn(4);
    while (!pool.WaitFor(group, std::chrono::steady_clock::duration::zero())) {
        if (!pool.RunWaitingJob(&group) && !pool.RunWaitingJob(nullptr)
            && pool.WaitFor(group, kLongestWithoutATurn))
            return;
        OfferLoopTurn(Step::Large);
    }
}

} // namespace platform::Threading
