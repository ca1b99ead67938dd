#pragma once
// What the forms have readied before the first click, for the program's warm-ups (WarmUps.h):
// each makes now what a first press would otherwise meet fresh. Nothing else.

namespace platform::Forms {

// Qt reads the busy cursor's theme the first time it shows it, a few milliseconds.
void ReadyBusyCursor() noexcept;
// The line batcher's masks and batches, for every drawing area there is.
void ReadyDrawingAreas() noexcept;

} // namespace platform::Forms
