#pragma once
// What the program readies while its window waits for its first click, so that the first press
// costs what a later one does: threads started, memory touched (a page the system gives costs a
// fault the first time it is written, a few microseconds, and many threads faulting at once wait
// on each other), files Qt reads on first use. The program hands them down to the start-up,
// with what its reader takes at a press (for the start-up's budget under a limit on memory,
// AddressSpaceBudget.h), before it runs its form; the start-up runs each once, in order, once the
// window shows and never inside a handler's turn of the message loop, where they would meet the
// handler's jobs at work: RunWarmUps refuses them there, and the start-up tries again after.
// A warm-up may fail for want of memory or else: its work is then left for the press to meet.

#include <cstddef>
#include <span>

namespace platform::Startup {

using WarmUp = void (*)();

struct Readying {
    std::span<const WarmUp> warmUps; // in the order they run
    // What the program's reader takes at a press on so many workers.
    std::size_t (*readerBytes)(unsigned workers) = nullptr;
};

// The program's readying, for the start-up: WinMain's, before it runs its form.
void HandDown(Readying readying) noexcept;
// What was handed down; nothing before.
const Readying& HandedDown() noexcept;

// Runs each warm-up once, in order, and says so; refuses, and runs none, inside the message
// loop's part of a turn (LoopTurns.h), a handler's, where they would meet its jobs at work.
bool RunWarmUps(std::span<const WarmUp> warmUps) noexcept;

} // namespace platform::Startup
