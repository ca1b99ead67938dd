#pragma once
// The point file, opened and read a block at a time. Free of Qt.
// - It opens a file by its name read-only, creating and locking nothing, and opens a FIFO at
//   once; or it reads a descriptor it is given (standard input) as it stands: a pipe, a socket,
//   a file from its offset, without changing its mode, and leaves it open. A file that cannot
//   be opened (missing, a directory, unreadable) is not open.
// - A pipe's data ends when its last writer closes it, after one has come: until a writer
//   comes, and while one holds it open, reads wait, as for data on its way. A read that fails
//   (an I/O error) ends the data where it failed, and the error is kept.
// - It decides the blocks' sizes and hands each out as a Block that owns its buffer (Block.h).
//   Alone, it reads small blocks, which stay in the core's own cache. With workers, blocks start
//   small, so that the first values come at once, and grow to the largest size; and a regular
//   file's next block is read ahead, in parts side by side on the workers, while the caller
//   works on the blocks before: copying from the page cache takes one core as long as decoding
//   takes them all. Without memory for large blocks it reads alone.
// - A regular file is read by jobs that may wait on storage, which run on the workers alone
//   when there are any; a pipe as its data comes. Every block comes through a wait that gives
//   the message loop its turns (WaitGivingTurns.h).
// - EndGivingTurns drops the reads no worker has started and waits for those running, giving
//   the message loop its turns: one may be waiting on slow storage. Its end does the same
//   without turns, before the buffer they read into and the file go; after EndGivingTurns
//   nothing is left for it to wait for.

#include "drawing/Block.h"
#include "drawing/KeptBuffers.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drawing {

// What the point file is read from: a file by its name, or a descriptor the caller holds open.
struct Input {
    // A name is an input, so that a name can be given wherever an input is asked for.
    Input(const char* path)
        : path(path)
    {
    }
    static Input Descriptor(int descriptor)
    {
        Input input(nullptr);
        input.descriptor = descriptor;
        return input;
    }

    const char* path;
    int descriptor = -1;
};

class BlockReader {
public:
    struct Sizes {
        std::size_t largestBlock;
        std::size_t part; // of a block read ahead
    };
    enum class Mode { Alone, WithWorkers };

    BlockReader(Input input, Mode mode, Sizes sizes, platform::Threading::WorkerPool& workers);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The buffer a block of the mode takes, for a warm-up to ready.
    static std::size_t BufferBytes(Mode mode, std::size_t largestBlock);

    bool IsOpen() const { return descriptor >= 0; }
    // Why it is not open, as an errno value (EISDIR for a directory); 0 when it is.
    int OpenError() const { return openError; }
    // Whether it reads with workers: it had the memory to.
    bool WithWorkers() const { return mode == Mode::WithWorkers; }
    Mode ReadingMode() const { return mode; }
    // Whether a regular file's next block is read ahead while the caller works on the one before.
    bool ReadsAhead() const { return mode == Mode::WithWorkers && regularFile; }
    // A regular file's size when it was opened, or 0 where it is not known; and how much of it
    // has been handed out.
    std::uint64_t Size() const { return size; }
    std::uint64_t BytesRead() const { return bytesRead; }
    // Whether the data is known to end with the block handed out last.
    bool Ended() const { return ended; }
    // The errno value of the read that ended the data with the block handed out last; 0 if the
    // data ended, or goes on, without one.
    int ReadError() const { return readError; }

    // The next block; empty at the end of the data or on an error. It waits for a pipe's writer
    // or for the parts being read, giving the message loop its turns.
    Block NextBlockGivingTurns();
    // Whether the next block is in, read ahead, so that taking it would not wait.
    bool NextBlockIn();
    // Drops the reads no worker has started and waits for those running, giving the message loop
    // its turns; no block comes after it.
    void EndGivingTurns() noexcept;

private:
    struct alignas(64) Part {
        std::size_t wanted, got;
        int error; // of the read that stopped it short, or 0
    };

    std::size_t NextBlockSize() const;
    // A buffer for the next block: a large one with workers, or else a small one, reading alone
    // from then on.
    KeptBuffer TakeBuffer();
    // A regular file's next block, in parts on the workers, or in one part alone.
    void StartReading();
    std::size_t FinishReadingGivingTurns();

    platform::Threading::WorkerPool& workers;
    Mode mode;
    Sizes sizes;
    int descriptor = -1;
    bool ownsDescriptor = false;
    int openError = 0;
    int readError = 0;
    bool regularFile = false;
    bool ended = false;
    std::uint64_t size = 0;
    std::uint64_t bytesRead = 0;
    std::int64_t offset = 0; // of the next block to read, in a regular file
    std::size_t blocksRead = 0;
    KeptBuffer reading; // what the next block is read into
    bool readStarted = false;
    std::size_t readingSize = 0; // what was asked of it
    std::vector<Part> parts; // of the block being read
    platform::Threading::JobGroup reads; // the parts' jobs
};

} // namespace drawing
