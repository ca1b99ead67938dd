#pragma once
// How the start-up shares an address space that a limit makes short (RLIMIT_AS), so that
// wherever a plain Qt window of the same layout paints and draws its lines, this one does too:
// - Qt's own threads (its X11 event reader, its D-Bus connection) take stacks of 1 MiB rather
//   than the 8 MiB that a thread reserves by default, as the workers take small ones.
// - A press uses every core only where what that takes beyond one core leaves room for what the
//   window needs. Beyond one core a press takes the workers' stacks and batches, the reader's
//   blocks and their values (kept from press to press), and the line batcher's masks; the window
//   needs its images at its device size (Qt's for the screen, the drawing area's, and a copy of
//   it while it is fitted anew) and room for Qt to paint. Elsewhere every press draws on one
//   core, the window's thread, and takes none of that memory.
// Without a limit nothing changes. Free of Qt.

#include <cstddef>
#include <optional>

namespace platform::Startup {

// What the reader takes on every core beyond one core's: its blocks and their values, as the
// point-file stream names them (BuffersAtOnce), which lie in a part this one cannot see; a test
// holds it to them.
inline constexpr std::size_t kReaderBytesOnEveryCore = std::size_t(16) << 20;

// Before Qt starts a thread.
void NarrowThreadStacksUnderALimit() noexcept;

// Whether a press may use `workers` workers beside the window's thread, with `left` bytes of
// address space left (none without a limit), for windows of `windowPixels` device pixels.
bool RoomForEveryCore(std::optional<std::size_t> left, unsigned workers, std::size_t windowPixels);

} // namespace platform::Startup
