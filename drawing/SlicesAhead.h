#pragma once
// A block's slices, decoded ahead on the workers into arrays of values, by the reading rules:
// the part of a block from its first whitespace byte to just after its last is cut into slices
// at whitespace, and each slice is decoded until the first read that would fail. The reader
// takes the slices in order, each as soon as it is decoded. Free of Qt.
//
// It owns the slices' jobs, their values and their stops, and reads the block's bytes, which its
// block owns beside it (Block.h). Its end drops the jobs no worker has started and waits for
// those running.

#include "drawing/KeptBuffers.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace drawing {

class SlicesAhead {
public:
    // Cuts [begin, end) into slices of about `sliceSize` and starts decoding them. [begin, end)
    // lies in a block of up to `largestBlock` bytes, and begins and ends just after whitespace
    // bytes (or at a block's first whitespace byte). Throws std::bad_alloc without the memory to
    // decode into, with nothing started.
    SlicesAhead(const char* begin, const char* end, std::size_t largestBlock, std::size_t sliceSize,
        platform::Threading::WorkerPool& workers);
    ~SlicesAhead();
    SlicesAhead(const SlicesAhead&) = delete;
    SlicesAhead& operator=(const SlicesAhead&) = delete;

    // The bytes of the values of a block's slices, whatever the block, so that the buffer is
    // kept from block to block.
    static std::size_t ValuesBytes(std::size_t largestBlock, std::size_t sliceSize);

    // Where the next slice's bytes begin, or null when none is left.
    const char* NextBegin() const { return taken < slices.size() ? slices[taken].begin : nullptr; }

    struct Decoded {
        std::span<const std::int32_t> values;
        const char* stop; // the slice's end, or the start of a read that fails
    };
    // The next slice, once decoded; the caller's reads go on at `stop`. It waits for its job,
    // giving the message loop its turns meanwhile.
    Decoded TakeGivingTurns();

private:
    struct Slice {
        const char* begin;
        const char* end;
        std::int32_t* values; // room for every token the slice can hold
        std::size_t count;
        const char* stop;
    };

    platform::Threading::WorkerPool& workers;
    std::vector<Slice> slices; // made whole before any job starts, so that none moves
    KeptBuffer values; // the slices' values, side by side
    std::unique_ptr<platform::Threading::JobGroup[]> jobs; // one a slice
    std::size_t taken = 0; // slices handed out
};

} // namespace drawing
