#pragma once
// What the program readies while its window waits for its first click, so that the first press
// costs what a later one does: threads started, memory touched (a page the system gives costs a
// fault the first time it is written, a few microseconds, and many threads faulting at once wait
// on each other), files Qt reads on first use. The program writes them in one list, beside
// WinMain, and the start-up runs each once, in order, on the message loop's first turn. A
// warm-up may fail for want of memory or else: its work is then left for the press to meet.

#include <span>

namespace platform::Startup {

using WarmUp = void (*)();

// The program's warm-ups, in the order they run: defined by the program.
std::span<const WarmUp> ProgramWarmUps();

inline void RunWarmUps(std::span<const WarmUp> warmUps) noexcept
{
    for (const WarmUp warmUp : warmUps) {
        try {
            warmUp();
        } catch (...) {
        }
    }
}

} // namespace platform::Startup
