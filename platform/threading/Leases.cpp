#include "platform/threading/Leases.h"

#include "platform/contracts/Contract.h"

namespace platform::Threading {

Lease::Lease(const Lease& other) noexcept
    : lender(other.lender)
{
    if (lender) lender->Held();
}

Lease::~Lease()
{
    if (lender) lender->Ended();
}

Lender::Lender(Meeting& meeting)
    : meeting(meeting)
{
}

Lender::~Lender()
{
    SEGDRAW_CONTRACT(!Out(), "a lender ends with every lease back");
}

Lease Lender::Lend()
{
    Held();
    return Lease(this);
}

// The memory is the owner's again once the count is back to none: what the lease's holder did
// with it happens before the owner sees that.
void Lender::Ended() noexcept
{
    Meeting& told = meeting; // the lender may go as soon as the count is none
    if (out.fetch_sub(1, std::memory_order_acq_rel) == 1) told.Finished();
}

namespace {

class LeasesBack final : public Meeting::Awaited {
public:
    LeasesBack(WorkerPool& pool, const Lender& lender)
        : pool(pool)
        , lender(lender)
    {
    }
    bool Came() override { return !lender.Out(); }
    bool WorkHere() override { return pool.RunWaitingJob(nullptr); }

private:
    WorkerPool& pool;
    const Lender& lender;
};

} // namespace

void AwaitLeases(WorkerPool& pool, const Lender& lender, Meeting::Turns* turns)
{
    LeasesBack back(pool, lender);
    pool.Meets().Await(back, turns);
}

} // namespace platform::Threading
