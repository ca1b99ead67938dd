#pragma once
// One block of the point file, and what reads it: its bytes, in a buffer of its own, and once
// it is decoded ahead, its slices and their jobs (SlicesAhead.h), whose values it lends to what
// draws them (Leases.h). Dropping a block ends its jobs and then gives its buffers back, once
// every lease on its values has ended; moving one moves nothing its jobs use. Free of Qt.
//
// Calls that can wait: its end, for its slices' jobs and for the leases on their values, through
// the pool's wait (WorkerPool.h); a stream that gives turns retires the slices instead.

#include "drawing/KeptBuffers.h"
#include "drawing/SlicesAhead.h"
#include "platform/threading/Leases.h"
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

    // A block's slices, and the lender of their values: apart from the block, so that the values
    // can outlive its bytes while a lease on them is out. Its end waits for the leases.
    class Decoded {
    public:
        Decoded(const char* first, const char* last, std::size_t largestBlock,
            std::size_t sliceSize, platform::Threading::WorkerPool& workers);
        ~Decoded();
        Decoded(const Decoded&) = delete;
        Decoded& operator=(const Decoded&) = delete;

        SlicesAhead& Slices() { return slices; }
        platform::Threading::Lender& Values() { return lender; }
        platform::Threading::WorkerPool& Workers() const { return workers; }
        // Until every lease on the values has ended, giving the message loop its turns.
        void AwaitLeasesGivingTurns();

    private:
        platform::Threading::WorkerPool& workers;
        SlicesAhead slices;
        platform::Threading::Lender lender;
    };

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
    SlicesAhead* Slices() const { return decoded ? &decoded->Slices() : nullptr; }
    // Whether it holds slices, and so a buffer of values.
    bool HoldsValues() const { return decoded != nullptr; }
    // A hold on its slices' values, which keeps them past the block's end until the hold ends.
    // The block has slices.
    platform::Threading::Lease LendValues();
    // Its slices, every one taken, if their values are lent still: for the stream to keep until
    // the leases end, while it goes on. Null, having dropped them, if none is out.
    std::unique_ptr<Decoded> RetireLentValues();
    // Until every lease on its values has ended, giving the message loop its turns.
    void AwaitLeasesGivingTurns();

private:
    KeptBuffer buffer;
    std::size_t size = 0;
    std::unique_ptr<Decoded> decoded;
};

} // namespace drawing
