#include "platform/drawing/Masks.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/TouchPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace platform::Drawing {

// What the owner waits for where every mask is held: the first let go, from `from` on.
class Masks::AnyLetGo final : public Threading::Meeting::Awaited {
public:
    AnyLetGo(Masks& masks, std::size_t from)
        : masks(masks)
        , from(from)
    {
    }
    bool Came() override
    {
        const std::size_t count = masks.masks.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = (from + k) % count;
            if (masks.held[at].try_lock()) {
                index = at;
                return true;
            }
        }
        return false;
    }
    std::size_t index = 0; // the one taken, once it came

private:
    Masks& masks;
    const std::size_t from;
};

Masks::Held::Held(Masks& masks, unsigned thread)
    : masks(masks)
{
    const std::size_t count = masks.masks.size();
    SEGDRAW_CONTRACT(count > 0, "masks are made before a batch holds one");
    // The thread's own if it is free, else any that is, a mask the owner asked for last; else
    // the first let go.
    for (const bool takeAsked : { false, true }) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = (thread + k) % count;
            if (!takeAsked && masks.asked[at].load(std::memory_order_relaxed)) continue;
            if (masks.held[at].try_lock()) {
                Hold(at, thread);
                return;
            }
        }
    }
    if (std::this_thread::get_id() == masks.owner) {
        // The owner waits where it meets the workers, which lets them go if it is held up.
        AnyLetGo any(masks, thread);
        masks.meeting.Await(any);
        Hold(any.index, thread);
        return;
    }
    masks.held[thread % count].lock();
    Hold(thread % count, thread);
}

void Masks::Held::Hold(std::size_t at, unsigned thread)
{
    index = at;
    mask = &masks.masks[at];
    if (!mask->stale.IsEmpty()) {
        const PixelRect stale = mask->stale;
        const auto width = std::size_t(mask->width);
        for (int y = stale.top; y < stale.bottom; ++y)
            std::memset(mask->bytes.get() + std::size_t(y) * width + std::size_t(stale.left), 0,
                std::size_t(stale.right - stale.left));
        mask->stale = {};
    }
    if (whileHeld && std::this_thread::get_id() != masks.owner) whileHeld(thread);
}

Masks::Held::~Held()
{
    Threading::Meeting& meeting = masks.meeting; // the pool's, which outlives the masks' use
    masks.held[index].unlock();
    meeting.Finished();
}

Masks::Masks(Threading::Meeting& meeting, StepPath path)
    : meeting(meeting)
    , path(path)
{
}

void Masks::CheckOwner() const
{
    SEGDRAW_CONTRACT(std::this_thread::get_id() == owner,
        "masks are made and merged by the thread that made them alone");
}

void Masks::CheckNoneHeld()
{
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const bool free = held[i].try_lock();
        SEGDRAW_CONTRACT(free, "masks are made, and all merged, with no batch holding one");
        // Unlocked only if the lock was gained, as unlocking a mutex that the thread does not hold
        // is undefined.
        if (free) held[i].unlock();
    }
}

void Masks::Make(std::size_t count, int width, int height)
{
    CheckOwner();
    CheckNoneHeld();
    const std::size_t area = std::size_t(std::max(0, width)) * std::size_t(std::max(0, height));
    try {
        mergeRows.resize(count);
        merging.reserve(count);
        if (masks.size() != count) {
            held = std::make_unique<std::mutex[]>(count);
            asked = std::make_unique<std::atomic<bool>[]>(count);
        }
        masks.resize(count);
        for (Mask& mask : masks) {
            if (mask.bytes && mask.width == width && mask.height == height) continue;
            mask.bytes.reset(static_cast<std::uint8_t*>(std::calloc(area, 1)));
            if (!mask.bytes) throw std::bad_alloc();
            mask.width = width;
            mask.height = height;
            mask.dirty = {};
            mask.stale = {};
            ++made;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        throw;
    }
}

void Masks::Clear() noexcept
{
    CheckOwner();
    masks.clear();
    held.reset();
    asked.reset();
}

void Masks::TouchPages() noexcept
{
    for (Mask& mask : masks)
        Threading::TouchPages(mask.bytes.get(), std::size_t(mask.width) * std::size_t(mask.height));
}

PixelRect Masks::MergeFree(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    CheckOwner();
    for (std::size_t i = 0; i < masks.size(); ++i) {
        if (held[i].try_lock())
            Taken(i);
        else
            asked[i].store(true, std::memory_order_relaxed);
    }
    // Every mask held, as where there are fewer masks than threads and the batches waiting for
    // one take each as it is let go: the first let go is waited for, looking from the next mask
    // each time, so that what is drawn keeps showing.
    if (merging.empty() && !masks.empty()) {
        AnyLetGo any(*this, waitedFor++ % masks.size());
        meeting.Await(any);
        Taken(any.index);
    }
    return MergeTaken(pixels, colour);
}

PixelRect Masks::MergeAll(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    CheckOwner();
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const bool free = held[i].try_lock();
        SEGDRAW_CONTRACT(free, "masks are made, and all merged, with no batch holding one");
        if (!free) meeting.Lock(held[i]);
        Taken(i);
    }
    return MergeTaken(pixels, colour);
}

void Masks::Taken(std::size_t index) noexcept
{
    // The caller has locked the mask already. The request is met, so batches may choose this mask
    // again in their first pass once it is let go.
    asked[index].store(false, std::memory_order_relaxed);
    merging.push_back(index); // within the room Make reserved
}

PixelRect Masks::MergeTaken(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    // The locks stay until the merge has cleared both bytes and bounds; a batch let in sooner
    // could have its new lines wiped. The list is emptied for the next merge.
    const PixelRect merged = Merge(pixels, colour);
    for (const std::size_t i : merging)
        held[i].unlock();
    merging.clear();
    return merged;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define SEGDRAW_VECTOR_MERGE 1
#define SEGDRAW_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,bmi2")))

// Sixty-four mask bytes at a time, or'd over the masks; the pixels set by masked stores of the
// colour, sixteen a store, so that a pixel no mask set is neither read nor written.
SEGDRAW_VECTOR_TARGET void VectorMergeRow(std::uint32_t* out, const std::uint8_t* const* rows,
    std::size_t count, std::size_t from, std::size_t to, std::uint32_t colour) noexcept
{
    const __m512i fill = _mm512_set1_epi32(int(colour));
    for (std::size_t x = from; x < to; x += 64) {
        const __mmask64 inRow = _bzhi_u64(~0ull, unsigned(std::min<std::size_t>(64, to - x)));
        __m512i any = _mm512_setzero_si512();
        for (std::size_t i = 0; i < count; ++i)
            any = _mm512_or_si512(any, _mm512_maskz_loadu_epi8(inRow, rows[i] + x));
        const std::uint64_t set = _mm512_test_epi8_mask(any, any);
        if (set == 0) continue;
        for (unsigned quarter = 0; quarter < 4; ++quarter)
            _mm512_mask_storeu_epi32(
                out + x + 16 * quarter, __mmask16(set >> (16 * quarter)), fill);
    }
}
#endif

// Eight mask bytes at a time, or'd over the masks; the word's pixels all written, those set in
// the colour: no branch a pixel, which a row that lines cross all over would mispredict.
void PlainMergeRow(std::uint32_t* out, const std::uint8_t* const* rows, std::size_t count,
    std::size_t from, std::size_t to, std::uint32_t colour) noexcept
{
    for (std::size_t x = from; x < to; x += 8) {
        const std::size_t n = std::min<std::size_t>(8, to - x);
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t word = 0;
            if (n == 8)
                std::memcpy(&word, rows[i] + x, 8);
            else
                std::memcpy(&word, rows[i] + x, n);
            any |= word;
        }
        if (any == 0) continue;
        std::uint8_t set[8];
        std::memcpy(set, &any, 8);
        if (n == 8) {
            // Of a fixed length, so that the compiler takes the eight pixels in vectors.
            for (std::size_t b = 0; b < 8; ++b)
                out[x + b] = set[b] != 0 ? colour : out[x + b];
        } else {
            for (std::size_t b = 0; b < n; ++b)
                out[x + b] = set[b] != 0 ? colour : out[x + b];
        }
    }
}

} // namespace

// The rows of the masks taken that cover row y, from their row's start: their other bytes there
// are clear, since the hold that drew into each cleared what merges had left.
void Masks::MergeRow(
    std::uint32_t* out, int y, std::size_t from, std::size_t to, std::uint32_t colour) noexcept
{
    const std::uint8_t** rows = mergeRows.data();
    std::size_t count = 0;
    for (const std::size_t i : merging) {
        const Mask& mask = masks[i];
        if (y >= mask.dirty.top && y < mask.dirty.bottom)
            rows[count++] = mask.bytes.get() + std::size_t(y) * std::size_t(mask.width);
    }
    if (count == 0) return;
#ifdef SEGDRAW_VECTOR_MERGE
    if (path != StepPath::Plain && HasVectorSteps()) {
        VectorMergeRow(out, rows, count, from, to, colour);
        return;
    }
#endif
    PlainMergeRow(out, rows, count, from, to, colour);
}

// The merge reads and the hold clears: the owner's thread, which every turn comes to, takes only
// what showing the lines needs.
PixelRect Masks::Merge(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    PixelRect all;
    for (const std::size_t i : merging)
        all = all.United(masks[i].dirty);
    if (all.IsEmpty()) return all;
    SEGDRAW_CONTRACT(masks.front().width == pixels.width && masks.front().height == pixels.height,
        "masks are merged onto the pixels they were made for");
    for (int y = all.top; y < all.bottom; ++y)
        MergeRow(pixels.pixels + std::ptrdiff_t(y) * pixels.stride, y, std::size_t(all.left),
            std::size_t(all.right), colour);
    for (const std::size_t i : merging) {
        masks[i].stale = masks[i].stale.United(masks[i].dirty);
        masks[i].dirty = {};
    }
    return all;
}

} // namespace platform::Drawing
