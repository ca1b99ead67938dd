#pragma once
// Long work on the window's thread offers its message loop a turn now and then: every few
// lines drawn, every block of a file read. While a click handler runs, the layer takes an offer
// at most once per refresh interval, to put what has been drawn so far on screen, repaint and
// answer the desktop; input waits until the handler has returned. At any other time, and on
// any other thread, an offer does nothing. Free of Qt, and cheap enough to make for every line.

#include <chrono>

namespace platform::Threading {

// A small step (a line drawn) costs less than reading the clock, which therefore happens only
// every so many small steps; after a large one (a block of a file read) it happens every time.
enum class Step { Small, Large };
void OfferLoopTurn(Step step = Step::Small) noexcept;

// While one lives, offers on this thread run `turn`, at most once per `interval`.
class LoopTurns {
public:
    LoopTurns(void (*turn)(), std::chrono::steady_clock::duration interval) noexcept;
    ~LoopTurns();
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;

private:
    void (*previousTurn)();
    std::chrono::steady_clock::duration previousInterval;
};

} // namespace platform::Threading
