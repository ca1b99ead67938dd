#include "platform/threading/LoopTurns.h"

namespace platform::Threading {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kSmallStepsPerClockReading = 64;

struct Turns {
    void (*turn)() = nullptr;
    Clock::duration interval {};
    Clock::time_point due;
    unsigned offers = 0;
    bool taking = false;
};

thread_local Turns turns;

} // namespace

void OfferLoopTurn(Step step) noexcept
{
    Turns& t = turns;
    if (!t.turn || t.taking) return;
    if (step == Step::Small && ++t.offers % kSmallStepsPerClockReading != 0) return;
    if (Clock::now() < t.due) return;
    t.taking = true; // the turn's own drawing offers too
    t.turn();
    t.taking = false;
    t.due = Clock::now() + t.interval;
}

LoopTurns::LoopTurns(void (*turn)(), Clock::duration interval) noexcept
    : previousTurn(turns.turn)
    , previousInterval(turns.interval)
{
    turns.turn = turn;
    turns.interval = interval;
    turns.due = Clock::now() + interval;
}

LoopTurns::~LoopTurns()
{
    turns.turn = previousTurn;
    turns.interval = previousInterval;
}

} // namespace platform::Threading
