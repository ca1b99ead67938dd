#include "platform/threading/Meeting.h"

#include "platform/contracts/Contract.h"

#include <algorithm>
#include <utility>

namespace platform::Threading {

Meeting::Meeting(std::function<void()> letGo)
    : letGo(std::move(letGo))
{
}

bool Meeting::Await(Awaited& awaited, Turns* turns, Clock::time_point deadline)
{
    bool waiting = false; // since heldSince, with nothing to do here but wait
    bool letThemGo = false;
    Clock::time_point heldSince {}, sliceEnd {};
    for (;;) {
        // Read before looking, so that a worker that finishes after the look ends the sleep.
        const std::uint64_t seen = finished.load(std::memory_order_seq_cst);
        if (awaited.Came()) return true;
        SEGDRAW_CONTRACT(
            std::this_thread::get_id() == owner, "a meeting's waits are its owner's alone");
        if (awaited.WorkHere()) {
            if (!turns) continue;
            if (awaited.Came()) return true; // taken, where it takes what came
            turns->Between(false);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        if (!waiting) {
            waiting = true;
            heldSince = now;
            sliceEnd = now + kSlice;
        }
        if (!letThemGo && now - heldSince >= kHeldUp) {
            letThemGo = true;
            heldUp.fetch_add(1, std::memory_order_relaxed);
            if (letGo) letGo();
        }
        if (turns && now >= sliceEnd) {
            turns->Between(true);
            sliceEnd = Clock::now() + kSlice;
            continue;
        }
        Clock::time_point until = std::min(deadline, turns ? sliceEnd : deadline);
        if (!letThemGo) until = std::min(until, heldSince + kHeldUp);
        Sleep(seen, until);
    }
}

namespace {

class Unlocked final : public Meeting::Awaited {
public:
    explicit Unlocked(std::mutex& mutex)
        : mutex(mutex)
    {
    }
    bool Came() override { return mutex.try_lock(); }

private:
    std::mutex& mutex;
};

} // namespace

void Meeting::Lock(std::mutex& mutex)
{
    Unlocked unlocked(mutex);
    Await(unlocked);
}

void Meeting::Sleep(std::uint64_t seen, Clock::time_point until)
{
    std::unique_lock lock(mutex);
    // Counted asleep before the count is read again, while Finished counts before it reads
    // this: one of the two sees the other.
    sleeping.store(true, std::memory_order_seq_cst);
    const auto came = [&] { return finished.load(std::memory_order_seq_cst) != seen; };
    if (until == Clock::time_point::max())
        ownerWakes.wait(lock, came);
    else
        ownerWakes.wait_until(lock, until, came);
    sleeping.store(false, std::memory_order_relaxed);
}

void Meeting::WakeOwner() noexcept
{
    const std::lock_guard lock(mutex);
    ownerWakes.notify_one();
}

} // namespace platform::Threading
