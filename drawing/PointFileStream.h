#pragma once
// The point file's input stream: whitespace-separated decimal integers read one at a time,
// under text-mode rules (a Ctrl-Z byte ends the data), or whole records of four at a time.
// Free of Qt.
//
// A read that fails leaves its target as it was and puts the stream into a failed state that
// lasts: every later read fails too. A file that cannot be opened (missing, a directory,
// unreadable) starts out failed. An error of the storage ends the data where it happened; the
// stream keeps it once a read has reached that place, for its user to say.
//
// Its parts: the file's blocks come from a BlockReader, each a Block that owns its bytes and the
// slices decoded ahead from them on the workers (SlicesAhead.h); the stream holds the block being
// read and, once taken, the next one, and keeps the cursor, the values of the slice being read
// and the failed state. As soon as the block after the one being read is in, it is taken and
// its slices are started too, so that no block waits for the one before it to be used up. The
// stream takes the reads around the slices itself: the tokens before a block's first whitespace
// and after its last (a token that runs on into the next block is taken a byte at a time), any
// block without whitespace, and any read where a slice's decoding stopped. With no workers (one
// core) the slices are decoded on its own thread, a block at a time as each comes in.
//
// Reading may take a turn of the message loop: each block and each slice comes through a wait
// that offers one (WaitGivingTurns.h), and so does EndGivingTurns, which its user calls on every
// path before the stream goes, so that its end has nothing left to wait on but what the workers
// are decoding. While the stream lives, how much of a regular file it has read is reported as
// the progress of long work (Progress.h).

#include "drawing/Block.h"
#include "drawing/BlockReader.h"
#include "platform/desktop/Progress.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace drawing {

class PointFileStream {
public:
    // How much the stream reads at a time, at most, and how much of it a worker decodes at a
    // time.
    struct Sizes {
        std::size_t block = 2 << 20;
        std::size_t slice = 64 << 10;
    };

    // Opens a file read-only, creating and locking nothing, or takes a descriptor as it stands
    // (BlockReader.h); a FIFO's writer is waited for by the reads, not here. Memory stays the
    // same whatever the file's size: at most the buffers BuffersAtOnce names. Reads on the
    // process's workers, or on `workers`.
    explicit PointFileStream(Input input);
    PointFileStream(Input input, Sizes sizes);
    PointFileStream(Input input, Sizes sizes, platform::Threading::WorkerPool& workers);
    ~PointFileStream();
    PointFileStream(const PointFileStream&) = delete;
    PointFileStream& operator=(const PointFileStream&) = delete;

    // The large buffers a stream of these sizes takes at most at once, on so many workers: the
    // blocks it holds (the one being read and the next) and the one read ahead, and the values of
    // the two it holds; or, alone, one small block. For a warm-up to ready them.
    static std::vector<std::size_t> BuffersAtOnce(Sizes sizes, unsigned workers);

    bool Failed() const { return failed; }
    // Why the file could not be opened, as an errno value (EISDIR for a directory); 0 if it was.
    int OpenError() const { return file.OpenError(); }
    // The errno value of the read that ended the data, once a read has reached the end of the
    // data (or a token has run into it); 0 if it ended without one, or was not reached.
    int ReadError() const { return readError; }

    // Ends the reading, waiting for the reads that are out and giving the message loop its turns
    // meanwhile: one may be waiting on slow storage. Every read after it fails.
    void EndGivingTurns() noexcept;

    // Skips whitespace, then takes an optional sign directly followed by the longest run of
    // decimal digits; the value must fit 32 bits. The byte after the digits stays unread.
    friend PointFileStream& operator>>(PointFileStream& stream, std::int32_t& target)
    {
        if (stream.decoded != stream.decodedLimit) {
            target = *stream.decoded++;
            return stream;
        }
        return stream.Read(target);
    }

    // Takes up to `records` records of four values each, as many whole records as were decoded
    // ahead from here on, each read as four reads would read it; none when the next record is
    // not decoded whole yet, or takes a read of the stream's own. The values stay there until
    // the next read.
    std::span<const std::int32_t> TakeRecords(std::size_t records)
    {
        const auto whole = std::size_t(decodedLimit - decoded) / 4;
        const std::size_t count = 4 * (whole < records ? whole : records);
        const std::span<const std::int32_t> taken(decoded, count);
        decoded += count;
        return taken;
    }

private:
    // A read when the current slice's values are used up.
    PointFileStream& Read(std::int32_t& target);
    // Goes on to the next block; false when the data has ended.
    bool RefillGivingTurns();
    // Has the reader hand out the next block, and starts its slices; it may wait for the block.
    void TakeNextBlockGivingTurns();
    // Takes the next block already, if it is in.
    void TakeNextBlockIfIn();
    // Whether the data may go on after the block being read. After an error it is taken as
    // going on, so that a read that reaches the error's place finds the data ended there, and
    // the error kept.
    bool MoreAfterThisBlock() const
    {
        return (next ? !next->Empty() : !file.Ended()) || file.ReadError() != 0;
    }
    bool ReadAcrossBlocks(std::int32_t& target);

    bool failed = false;
    int readError = 0;
    Sizes sizes;
    // Whether the blocks' slices are decoded, ahead on the workers or here with none; without
    // memory to decode into, or with workers but no memory for large blocks, the stream reads
    // alone.
    bool decodes;
    platform::Threading::WorkerPool& workers;
    BlockReader file;
    Block current; // being read
    std::optional<Block> next; // taken from the reader, once it is
    platform::Desktop::ProgressReport progress;
    // The next byte to read and the end of the block; a NUL byte follows it.
    const char* at;
    const char* end;
    // The next read takes the value at `decoded` while it is short of `decodedLimit`.
    const std::int32_t* decoded = nullptr;
    const std::int32_t* decodedLimit = nullptr;
};

} // namespace drawing
