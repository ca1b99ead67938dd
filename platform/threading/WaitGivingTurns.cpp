#include "platform/threading/WaitGivingTurns.h"

#include "platform/threading/LoopTurns.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

namespace platform::Threading {

namespace {

constexpr std::chrono::milliseconds kLongestWithoutATurn = Meeting::kSlice;

// For what no worker brings, as a pipe's writer: `Awaited` tells whether what is waited for has
// come (Came), and does one thing towards it: waits for at most the time given, or does some of
// the work and says so (WorkOrWait).
template <class Awaited> void Wait(Awaited& awaited)
{
    OfferLoopTurn(Step::Large);
    while (!awaited.Came()) {
        const bool worked = awaited.WorkOrWait(kLongestWithoutATurn);
        if (awaited.Came()) return;
        // Having had nothing to do, the caller waits for data still on its way.
        OfferLoopTurn(worked ? Step::Large : Step::Wait);
    }
}

// A wait on the workers has its turns between the slices of the meeting's wait (Meeting.h).
class TurnsBetween final : public Meeting::Turns {
public:
    void Between(bool waited) noexcept override
    {
        // Having had nothing to do, the caller waits for data still on its way.
        OfferLoopTurn(waited ? Step::Wait : Step::Large);
    }
};

struct ReadFrom {
    int descriptor;
    char* into;
    std::size_t size;
    DescriptorRead got { 0, 0 };

    // A FIFO that no writer has opened yet reads as ended but polls as not ready: it is read
    // once a writer has written, or has come and gone.
    bool Came()
    {
        pollfd ready { descriptor, POLLIN, 0 };
        if (::poll(&ready, 1, 0) <= 0) return false;
        for (;;) {
            const ssize_t count = ::read(descriptor, into, size);
            if (count >= 0) {
                got.bytes = std::size_t(count);
                return true;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            got.error = errno; // which ends the data
            return true;
        }
    }
    bool WorkOrWait(std::chrono::milliseconds most)
    {
        pollfd ready { descriptor, POLLIN, 0 };
        ::poll(&ready, 1, int(most.count()));
        return false;
    }
};

} // namespace

void WaitGivingTurns(WorkerPool& pool, JobGroup& group)
{
    OfferLoopTurn(Step::Large);
    TurnsBetween turns;
    pool.Wait(group, &turns);
}

void WaitGivingTurns(WorkerPool& pool, const Lender& lender)
{
    OfferLoopTurn(Step::Large);
    TurnsBetween turns;
    AwaitLeases(pool, lender, &turns);
}

DescriptorRead ReadGivingTurns(int descriptor, char* into, std::size_t size)
{
    ReadFrom read { descriptor, into, size };
    Wait(read);
    return read.got;
}

} // namespace platform::Threading
