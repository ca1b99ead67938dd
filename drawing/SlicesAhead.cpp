/*
 * Cuts a block into slices at whitespace and has a worker pool decode them into one shared buffer,
 * each slice in its own stretch, so the jobs need no lock among themselves. The constructor lays
 * out the slices and then submits a job for each; TakeGivingTurns hands the results out in file
 * order, waiting for the one job it needs.
 */
#include "drawing/SlicesAhead.h"

#include "drawing/SliceDecoder.h"
#include "drawing/Token.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/WaitGivingTurns.h"

#include <algorithm>

namespace drawing {

// The most a block's slices can need: see DecodeSlice (SliceDecoder.h).
std::size_t SlicesAhead::ValuesBytes(std::size_t largestBlock, std::size_t sliceSize)
{
    // One extra for the slice count rounding up, one to spare: 100 bytes in slices of 30 make 4
    // slices, and room for 50 + 5 values.
    const std::size_t most = largestBlock / sliceSize + 2;
    return (largestBlock / 2 + most) * sizeof(std::int32_t);
}

SlicesAhead::SlicesAhead(const char* begin, const char* end, std::size_t largestBlock,
    std::size_t sliceSize, platform::Threading::WorkerPool& workers)
    : workers(workers)
{
    SEGDRAW_CONTRACT(begin < end && IsWhitespace(*begin) && IsWhitespace(end[-1])
            && std::size_t(end - begin) <= largestBlock,
        "slices span a block's bytes from its first whitespace to just after its last");
    sliceSize = std::max<std::size_t>(sliceSize, 1);
    const auto length = std::size_t(end - begin);
    const std::size_t count = (length + sliceSize - 1) / sliceSize;
    slices.resize(count);
    jobs = std::make_unique<platform::Threading::JobGroup[]>(count);
    values = KeptBuffer::Take(ValuesBytes(largestBlock, sliceSize));
    // The buffer is new'd as bytes, aligned for any value.
    auto* room = reinterpret_cast<std::int32_t*>(values.Data());
    const char* from = begin;
    for (std::size_t i = 0; i < count; ++i) {
        // A long token can push a cut past the next even share, and that slice is then empty: with
        // 100 bytes in 4 slices, a first cut moved from 25 to 60 leaves the second slice at 60 to
        // 60.
        const char* cut
            = i + 1 == count ? end : std::max<const char*>(from, begin + length * (i + 1) / count);
        while (cut > from && cut < end && !IsWhitespace(cut[-1]))
            ++cut;
        slices[i] = { from, cut, room, 0, cut };
        room += (std::size_t(cut - from) + 1) / 2;
        from = cut;
    }
    const DecodePath path = DecodePathInUse();
    for (std::size_t i = 0; i < count; ++i) {
        Slice* const slice = &slices[i];
        workers.Submit(
            jobs[i],
            [slice, path](unsigned) {
                const Decoding decoded = DecodeSlice(slice->begin, slice->end, slice->values, path);
                slice->stop = decoded.stop;
                slice->count = decoded.count;
            },
            platform::Threading::Priority::Next);
    }
}

// The jobs read the slices and write their values: they end before either goes.
SlicesAhead::~SlicesAhead()
{
    for (std::size_t i = taken; i < slices.size(); ++i)
        workers.Abandon(jobs[i]);
}

SlicesAhead::Decoded SlicesAhead::TakeGivingTurns()
{
    SEGDRAW_CONTRACT(taken < slices.size(), "a slice is taken while one is left");
    // The job writes the slice's count and stop, so they are read only after this wait.
    platform::Threading::WaitGivingTurns(workers, jobs[taken]);
    const Slice& slice = slices[taken++];
    return { { slice.values, slice.count }, slice.stop };
}

} // namespace drawing
