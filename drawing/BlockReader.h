#pragma once
// The point file, opened and read a block at a time. Free of Qt.
// - It opens read-only, creating and locking nothing, and never waits for a writer: a FIFO with
//   none opens at once and reads as empty. While a writer holds it open, reads wait for its
//   data, and the data ends when the last writer closes it. A file that cannot be opened
//   (missing, a directory, unreadable) is not open.
// - It owns the blocks it hands out and decides their sizes. Alone, it reads small blocks,
//   which stay in the core's own cache. With workers, blocks start small, so that the first
//   values come at once, and grow to the largest size; and a regular file's next block is read
//   ahead, in parts side by side on the workers, while the caller works on the ones before:
//   copying from the page cache takes one core as long as decoding takes them all. Then two
//   blocks may be out at once, the one the caller reads from and the next, which it may have
//   decoded meanwhile; three buffers take turns. Without memory for large blocks it reads
//   alone.
// - Its end waits for the parts it started, before anything they write into goes.

#include "drawing/KeptBuffers.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace drawing {

class BlockReader {
public:
    // After a block's bytes: a NUL byte, and room to load eight bytes from anywhere up to it.
    static constexpr std::size_t kPadding = 16;

    struct Sizes {
        std::size_t largestBlock;
        std::size_t part; // of a block read ahead
    };
    enum class Mode { Alone, WithWorkers };

    BlockReader(const char* path, Mode mode, Sizes sizes, platform::Threading::WorkerPool& workers);
    // The bytes of a buffer for blocks of up to `largestBlock`, which the reader with workers
    // takes three of (one for a pipe), for a warm-up to ready.
    static std::size_t BufferBytes(std::size_t largestBlock) { return largestBlock + kPadding; }
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    bool IsOpen() const { return descriptor >= 0; }
    // Whether it reads with workers: it had the memory to.
    bool WithWorkers() const { return mode == Mode::WithWorkers; }
    // A regular file's size when it was opened, or 0 where it is not known; and how much of it
    // has been handed out.
    std::uint64_t Size() const { return size; }
    std::uint64_t BytesRead() const { return bytesRead; }
    // Whether the data is known to end with the block handed out last.
    bool Ended() const { return ended; }

    // How many blocks may be out at once: two where a regular file is read ahead, else one.
    std::size_t BlocksOut() const { return ReadsAhead() ? 2 : 1; }
    // The next block, of kPadding more bytes than it holds (see above); empty at the end of the
    // data or on an error. Handing it out gives up the block handed out BlocksOut() before it.
    // It may wait, for a pipe's writer or the parts read ahead, and offers the message loop its
    // turns meanwhile.
    std::span<char> NextBlockGivingTurns();
    // Whether the next block is in, read ahead, so that handing it out would not wait.
    bool NextBlockIn();

private:
    struct Buffer {
        KeptBuffer bytes; // capacity and the padding
        std::size_t capacity = 0;
    };
    struct alignas(64) Part {
        std::size_t wanted, got;
    };

    static constexpr std::size_t kBuffersReadingAhead = 3; // two out, one being read

    bool ReadsAhead() const { return mode == Mode::WithWorkers && regularFile; }
    // Three large buffers with workers (one for a pipe), or else one small one.
    void AllocateBuffers();
    std::size_t NextBlockSize() const;
    void StartReadingAhead(Buffer& into);
    std::size_t FinishReadingAheadGivingTurns();

    platform::Threading::WorkerPool& workers;
    Mode mode;
    Sizes sizes;
    int descriptor = -1;
    bool regularFile = false;
    bool ended = false;
    std::uint64_t size = 0;
    std::uint64_t bytesRead = 0;
    std::int64_t offset = 0; // of the next block to read, in a regular file
    std::size_t blocksRead = 0;
    Buffer buffers[kBuffersReadingAhead]; // block k in buffer k % the buffers there are
    std::size_t bufferCount = 1;
    std::size_t handedOut = 0; // blocks
    bool readingAhead = false;
    std::size_t aheadSize = 0; // what was asked of the block read ahead
    std::vector<Part> parts; // of the block read ahead
    platform::Threading::JobGroup reading; // the parts' jobs
};

} // namespace drawing
