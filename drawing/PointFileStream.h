#pragma once
// The point file's input stream: whitespace-separated decimal integers read one at a time,
// under text-mode rules (a Ctrl-Z byte ends the data), or whole records of four at a time.
//
// A read that fails leaves its target as it was and puts the stream into a failed state that
// lasts: every later read fails too. A file that cannot be opened (missing, a directory,
// unreadable) starts out failed.
//
// The file is read a block at a time, a regular file's next block read ahead on the process's
// workers while the stream works on the one before; the first blocks are small, so that the
// first values come at once. The part of a block from its first whitespace byte to just after
// its last is cut into slices at whitespace, which the workers decode in parallel, by the same
// rules, into arrays of values; reads then take the values in order, each slice's as soon as
// it is decoded. A slice's decoding stops at the first read that would fail, and the stream
// takes that read itself, as it takes the tokens before a block's first whitespace and after
// its last (a token that runs on into the next block a byte at a time), and any block without
// whitespace. With no workers (one core) it reads everything itself.

#include "drawing/BlockReader.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace drawing {

class PointFileStream {
public:
    // How much the stream reads at a time, at most, and how much of it a worker decodes at a
    // time.
    struct Sizes {
        std::size_t block = 4 << 20;
        std::size_t slice = 256 << 10;
    };

    // Opens read-only, creating and locking nothing; never waits for a writer. Memory stays the
    // same whatever the file's size: two blocks, and the values decoded from one.
    explicit PointFileStream(const char* path, Sizes sizes);
    explicit PointFileStream(const char* path)
        : PointFileStream(path, Sizes {})
    {
    }
    ~PointFileStream();
    PointFileStream(const PointFileStream&) = delete;
    PointFileStream& operator=(const PointFileStream&) = delete;

    bool Failed() const { return failed; }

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
    struct Slice {
        const char* begin;
        const char* end;
        std::int32_t* values; // room for every token the slice can hold, in `decodedValues`
        std::size_t count;
        const char* stop; // where decoding stopped: end, or the start of a read that fails
    };
    struct Block {
        std::unique_ptr<char[]> bytes; // then a sentinel byte, and room to load eight bytes
        std::size_t capacity = 0;
    };

    // A read when the current slice's values are used up.
    PointFileStream& Read(std::int32_t& target);
    // Whether the next read begins where the next decoded slice does.
    bool AtSlice() const { return slice < sliceCount && next == slices[slice].begin; }
    void TakeSlice();
    void SliceBlock();
    void FinishDecoding();
    // Goes on to the next block; false when the data has ended.
    bool Refill();
    std::size_t NextBlockSize();
    bool ReadAcrossBlocks(std::int32_t& target);
    bool Fail();

    Sizes sizes;
    // Whether workers decode ahead; with none (one core), or no memory to decode into, the
    // stream reads alone, in one pass.
    bool decodes;
    bool failed = false;
    bool ended = false;
    std::size_t blocksRead = 0;
    // The block being read, and the one read ahead into meanwhile.
    Block current, ahead;
    // After the blocks, so that however the stream ends, the parts it reads ahead end first.
    BlockReader file;
    bool readingAhead = false;
    std::size_t aheadSize = 0; // what was asked of the block read ahead
    char* next = nullptr;
    char* end = nullptr;
    // The block's slices; the next read takes the value at `decoded` while it is short of
    // `decodedLimit`, the end of the values of the slice before `slice`.
    std::vector<Slice> slices;
    std::unique_ptr<std::int32_t[]> decodedValues; // the slices' values, side by side
    std::unique_ptr<platform::Threading::WorkerPool::Group[]> sliceJobs; // one a slice
    std::size_t sliceCount = 0;
    std::size_t slice = 0;
    const std::int32_t* decoded = nullptr;
    const std::int32_t* decodedLimit = nullptr;
};

} // namespace drawing
