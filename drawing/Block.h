#pragma once
// One block of the point file, and what reads it: its bytes, in a buffer of its own, and once
// it is decoded ahead, its slices and their jobs (SlicesAhead.h). Dropping a block ends its jobs
// and then gives its buffers back; moving one moves nothing its jobs use. Free of Qt.

#include "drawing/KeptBuffers.h"
#include "drawing/SlicesAhead.h"
#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <memory>
#include <span>

namespace drawing {

class Block {
public:
    // After a block's bytes: a NUL byte, and room to load eight bytes from anywhere up to it.
    static constexpr std::size_t kPadding = 16;
    // The bytes of a buffer for blocks of up to `largestBlock`.
    static std::size_t BufferBytes(std::size_t largestBlock) { return largestBlock + kPadding; }

    // No block: the end of the data.
    Block() = default;
    // The first `size` bytes of the buffer, which has room for them and the padding.
    Block(KeptBuffer buffer, std::size_t size);
    ~Block();
    Block(Block&& other) noexcept;
    Block& operator=(Block&& other) noexcept;

    bool Empty() const { return size == 0; }
    const char* Begin() const { return buffer.Data(); }
    const char* End() const { return buffer.Data() + size; }

    // Has the workers decode its slices ahead: from its first whitespace byte to just after its
    // last, so that a token that runs on from the block before, or into the next, is the
    // reader's own. Nothing to decode ahead without whitespace. False without the memory to
    // decode into.
    bool DecodeAhead(
        std::size_t largestBlock, std::size_t sliceSize, platform::Threading::WorkerPool& workers);
    // Its slices, or null if none are decoded ahead.
    SlicesAhead* Slices() const { return slices.get(); }

private:
    KeptBuffer buffer;
    std::size_t size = 0;
    std::unique_ptr<SlicesAhead> slices;
};

} // namespace drawing
