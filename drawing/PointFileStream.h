#pragma once
// The point file's input stream: whitespace-separated decimal integers read one at a time,
// under text-mode rules (a Ctrl-Z byte ends the data).
//
// A read that fails leaves its target as it was and puts the stream into a failed state that
// lasts: every later read fails too. A file that cannot be opened (missing, a directory,
// unreadable) starts out failed.
//
// The file is read a block at a time. The part of a block up to its last whitespace byte is
// cut into slices at whitespace, which the process's workers decode in parallel, by the same
// rules, into arrays of values; reads then take the values in order, each slice's as soon as
// it is decoded. A slice's decoding stops at the first read that would fail, and the stream
// takes that read itself, as it takes a token that runs on into the next block (a byte at a
// time) and any stretch without whitespace. With no workers (one core) it reads everything
// itself.

#include "drawing/BlockReader.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace drawing {

class PointFileStream {
public:
    // How much the stream reads at a time, and how much of it a worker decodes at a time.
    struct Sizes {
        std::size_t block = 4 << 20;
        std::size_t slice = 256 << 10;
    };

    // Opens read-only, creating and locking nothing; never waits for a writer. Memory stays the
    // same whatever the file's size: a block, and the values decoded from it.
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

private:
    struct Slice {
        const char* begin;
        const char* end;
        std::int32_t* values; // room for every token the slice can hold, in `decodedValues`
        std::size_t count;
        const char* stop; // where decoding stopped: end, or the start of a read that fails
    };

    // A read when the current slice's values are used up.
    PointFileStream& Read(std::int32_t& target);
    // Takes the next decoded value, decoding ahead when none is left; false when the read is
    // the stream's own to take.
    bool TakeDecoded(std::int32_t& target);
    bool DecodeAhead();
    void FinishDecoding();
    // Reads the next block; false when the data has ended.
    bool Refill();
    std::size_t BlockSize() const;
    bool SkipWhitespace();
    bool ReadAcrossBlocks(std::int32_t& target);
    bool Fail();

    Sizes sizes;
    // Whether workers decode ahead; with none (one core), or no memory to decode into, the
    // stream reads alone, in one pass.
    bool decodes;
    BlockReader file;
    bool failed = false;
    bool ended = false;
    // One block of the file, then a sentinel byte that is neither digit nor whitespace, so that
    // scans stop at the block's end without a bounds test, and room to load eight bytes at once
    // from anywhere up to the sentinel.
    std::unique_ptr<char[]> buffer;
    char* next = nullptr;
    char* end = nullptr;
    // The block's slices decoded ahead of `next`; the next read takes the value at `decoded`
    // while it is short of `decodedLimit`, the end of its slice's values.
    std::vector<Slice> slices;
    std::unique_ptr<std::int32_t[]> decodedValues; // the slices' values, side by side
    std::unique_ptr<platform::Threading::WorkerPool::Group[]> sliceJobs; // one a slice
    std::size_t sliceCount = 0;
    std::size_t slice = 0;
    const std::int32_t* decoded = nullptr;
    const std::int32_t* decodedLimit = nullptr;
    const char* decodedEnd = nullptr; // where the decoded part of the block ends
    bool blockWithoutWhitespace = false; // from `next` on: the stream reads alone
};

} // namespace drawing
