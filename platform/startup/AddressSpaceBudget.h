#pragma once
// How the start-up shares an address space that a limit makes short (RLIMIT_AS), or the memory a
// memory cgroup allows, so that wherever a plain Qt window of the same layout paints and draws its
// lines, this one does too (segdraw-render shares them the same way, for its picture):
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

// Before Qt starts a thread.
void NarrowThreadStacksUnderALimit() noexcept;

// Whether a press may use `workers` workers beside the window's thread, with `left` bytes of
// memory left (MemoryLeft, AddressSpaceLeft.h; none without a limit), for windows (or a picture)
// of `windowPixels` device pixels, where the reader takes `readerBytes` on so many workers
// (drawing/ReaderShare.h: the program, which sees the reader, tells it).
bool RoomForEveryCore(std::optional<std::size_t> left, unsigned workers, std::size_t windowPixels,
    std::size_t readerBytes);

// Under a limit on memory, gives the process's pool a worker for each core the process may use
// besides the window's thread where a press on them all leaves room (RoomForEveryCore, for the
// memory left now), and none elsewhere; it keeps to that from press to press. Without a limit
// the pool is left as it is. Made before the memory of a press is taken, so that wherever one
// works under a limit it works under every higher one.
void BudgetWorkers(std::size_t windowPixels, std::size_t (*readerBytes)(unsigned workers));

} // namespace platform::Startup
