#pragma once
// Long work on the window's thread offers its message loop a turn now and then: every few
// lines drawn, every block of a file read, every few milliseconds of a wait. While a click
// handler runs, the forms take an offer at most once per refresh interval. Free of Qt, and cheap
// enough to make for every line.
//
// What a turn does is registered by the parts that need it, for as long as they need it:
// - TurnWork: work that every turn on this thread does while it lives, in the order registered
//   (the drawing context puts what has been drawn so far on its surface, the progress of a long
//   read is shown);
// - LoopTurns: the loop's own part, which comes last (the forms run the message loop: what was
//   drawn goes on screen, the window repaints and answers the desktop, input waits), and how
//   often turns come: once per interval at most, and, where a turn takes more than a tenth of
//   that, as much as nine times its length after it, up to twice the interval apart. While none
//   lives on a thread, an offer there does nothing.
// A function that may take a turn, and so run the message loop from inside, says so in its name
// or its caller's.
//
// Calls that can wait: none of its own; OfferLoopTurn runs what a turn does, which may.

#include <chrono>
#include <functional>

namespace platform::Threading {

enum class Step {
    Small, // a line drawn: costs less than reading the clock, which is read every so many
    Large, // a block read, a run of lines, a wait for work: the clock is read every time
    Wait, // waiting for data that has not come yet: what is ready is shown now
};

// Takes a turn if one is due. The caller may have the message loop run inside this call. Two
// functions alone call it, so that where the loop may run shows: the drawing context's offer
// after each line or run (Graphics.h), and the one wait that gives turns (WaitGivingTurns.h).
void OfferLoopTurn(Step step = Step::Small) noexcept;

// Whether this thread runs the message loop's part of a turn now. What Qt runs there (a paint,
// a resize, a change of screen) calls nothing of the drawing; the drawing checks it.
bool InLoopsPartOfATurn() noexcept;

// Registers `work` for every turn on this thread while it lives: the part's own function,
// called with the step that offered the turn, say [this](Step step) { Present(step); }.
class TurnWork {
public:
    using Work = std::function<void(Step step)>;
    explicit TurnWork(Work work) noexcept;
    ~TurnWork();
    TurnWork(const TurnWork&) = delete;
    TurnWork& operator=(const TurnWork&) = delete;

private:
    friend void OfferLoopTurn(Step) noexcept;
    const Work work;
    TurnWork* previous;
    TurnWork* next = nullptr;
};

class LoopTurns {
public:
    LoopTurns(void (*runLoop)(), std::chrono::steady_clock::duration interval) noexcept;
    ~LoopTurns();
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;

private:
    void (*previousLoop)();
    std::chrono::steady_clock::duration previousInterval;
};

} // namespace platform::Threading
