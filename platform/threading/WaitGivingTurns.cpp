#include "platform/threading/WaitGivingTurns.h"

#include "platform/threading/LoopTurns.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

namespace platform::Threading {

namespace {

constexpr std::chrono::milliseconds kLongestWithoutATurn(4);

// `Awaited` tells whether what is waited for has come (Came), and does one thing towards it:
// runs a job and says so, or waits for at most the time given (WorkOrWait).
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

struct JobsOf {
    WorkerPool& pool;
    JobGroup& group;

    bool Came() { return pool.WaitFor(group, std::chrono::steady_clock::duration::zero()); }
    bool WorkOrWait(std::chrono::milliseconds most)
    {
        if (pool.RunWaitingJob(&group) || pool.RunWaitingJob(nullptr)) return true;
        pool.WaitFor(group, most);
        return false;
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
    JobsOf jobs { pool, group };
    Wait(jobs);
}

DescriptorRead ReadGivingTurns(int descriptor, char* into, std::size_t size)
{
    ReadFrom read { descriptor, into, size };
    Wait(read);
    return read.got;
}

} // namespace platform::Threading
