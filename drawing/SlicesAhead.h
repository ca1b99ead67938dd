#pragma once
// A block's slices, decoded ahead on the workers into arrays of values, by the reading rules:
// the part of a block from its first whitespace byte to just after its last is cut into slices
// at whitespace, and each slice is decoded until the first read that would fail. The reader
// takes the slices in order, each as soon as it is decoded. Free of Qt.
//
// It owns the slices' jobs, values and stops; the bytes are the block's, which must stay until
// Finish. Its end waits for every job it started.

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
    // For blocks of up to `largestBlock` bytes, cut into slices of about `sliceSize`.
    SlicesAhead(
        std::size_t largestBlock, std::size_t sliceSize, platform::Threading::WorkerPool& workers);
    ~SlicesAhead();
    // The bytes of the values of a block's slices, for a warm-up to ready.
    static std::size_t ValuesBytes(std::size_t largestBlock, std::size_t sliceSize);
    SlicesAhead(const SlicesAhead&) = delete;
    SlicesAhead& operator=(const SlicesAhead&) = delete;

    // Cuts [begin, end), which begins and ends just after whitespace bytes (or at a block's
    // first whitespace byte), into slices and starts decoding them. False, and nothing started,
    // without the memory to decode into. The slices of the block before must be finished.
    bool Start(const char* begin, const char* end);

    // Where the next slice's bytes begin, or null when none is left.
    const char* NextBegin() const { return taken < count ? slices[taken].begin : nullptr; }

    struct Decoded {
        std::span<const std::int32_t> values;
        const char* stop; // the slice's end, or the start of a read that fails
    };
    // The next slice, once decoded; the caller's reads go on at `stop`. It waits for its job,
    // offering the message loop its turns meanwhile.
    Decoded TakeGivingTurns();
    // Waits for every slice still being decoded, giving turns, and forgets them: their bytes
    // may go.
    void FinishGivingTurns();
    // Drops the slices no worker has started and waits for those being decoded: for an end.
    void Abandon() noexcept;

private:
    struct Slice {
        const char* begin;
        const char* end;
        std::int32_t* values; // room for every token the slice can hold
        std::size_t count;
        const char* stop;
    };

    platform::Threading::WorkerPool& workers;
    std::size_t largestBlock;
    std::size_t sliceSize;
    std::vector<Slice> slices;
    KeptBuffer values; // the slices' values, side by side
    std::unique_ptr<platform::Threading::JobGroup[]> jobs; // one a slice
    std::size_t count = 0; // slices of the block
    std::size_t taken = 0; // slices handed out
};

} // namespace drawing
