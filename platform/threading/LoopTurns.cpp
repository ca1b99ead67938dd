#include "platform/threading/LoopTurns.h"

#include "platform/contracts/Contract.h"

#include <algorithm>
#include <utility>

namespace platform::Threading {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kSmallStepsPerClockReading = 64;

struct Turns {
    void (*runLoop)() = nullptr;
    Clock::duration interval {};
    Clock::time_point due;
    unsigned offers = 0;
    bool taking = false;
    bool inLoop = false;
    TurnWork* first = nullptr; // the work registered, oldest first
    TurnWork* last = nullptr;
};

thread_local Turns turns;

} // namespace

void OfferLoopTurn(Step step) noexcept
{
    Turns& t = turns;
    if (!t.runLoop || t.taking) return;
    if (step == Step::Small && ++t.offers % kSmallStepsPerClockReading != 0) return;
    const Clock::time_point began = Clock::now();
    if (began < t.due) return;
    t.taking = true; // what a turn does may offer turns too
    for (TurnWork* work = t.first; work; work = work->next)
        work->work(step);
    t.inLoop = true;
    t.runLoop();
    t.inLoop = false;
    t.taking = false;
    // Turns take at most a tenth of the thread's time while they still come at a steady pace,
    // twice the interval apart at most: a costly one (the pixels of a large area at a high scale
    // merged and painted) leaves the work a longer while before the next.
    const Clock::time_point ended = Clock::now();
    const Clock::duration took = ended - began;
    t.due = ended + std::max(t.interval, std::min(9 * took, 2 * t.interval - took));
}

bool InLoopsPartOfATurn() noexcept
{
    return turns.inLoop;
}

TurnWork::TurnWork(Work work) noexcept
    : work(std::move(work))
    , previous(turns.last)
{
    (previous ? previous->next : turns.first) = this;
    turns.last = this;
}

TurnWork::~TurnWork()
{
    SEGDRAW_CONTRACT((previous ? previous->next : turns.first) == this,
        "a turn's work ends on the thread that registered it");
    (previous ? previous->next : turns.first) = next;
    (next ? next->previous : turns.last) = previous;
}

LoopTurns::LoopTurns(void (*runLoop)(), Clock::duration interval) noexcept
    : previousLoop(turns.runLoop)
    , previousInterval(turns.interval)
{
    turns.runLoop = runLoop;
    turns.interval = interval;
    turns.due = Clock::now() + interval;
}

LoopTurns::~LoopTurns()
{
    turns.runLoop = previousLoop;
    turns.interval = previousInterval;
}

} // namespace platform::Threading
