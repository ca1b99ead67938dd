#include "platform/drawing/Masks.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/TouchPages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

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
    if (whileHeld && std::this_thread::get_id() != masks.owner) whileHeld(thread);
}

Masks::Held::~Held()
{
    Threading::Meeting& meeting = masks.meeting; // the pool's, which outlives the masks' use
    masks.held[index].unlock();
    meeting.Finished();
}

Masks::Masks(Threading::Meeting& meeting)
    : meeting(meeting)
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
        if (free) held[i].unlock();
    }
}

void Masks::Make(std::size_t count, int width, int height)
{
    CheckOwner();
    CheckNoneHeld();
    const std::size_t area = std::size_t(std::max(0, width)) * std::size_t(std::max(0, height));
    try {
        mergeRow.resize(std::size_t(std::max(0, width)) / 8 + 2);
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
    asked[index].store(false, std::memory_order_relaxed);
    merging.push_back(index); // within the room Make reserved
}

PixelRect Masks::MergeTaken(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    const PixelRect merged = Merge(pixels, colour);
    for (const std::size_t i : merging)
        held[i].unlock();
    merging.clear();
    return merged;
}

// Eight mask bytes are taken at a time: the masks of every worker add up to megabytes.
PixelRect Masks::Merge(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    PixelRect all;
    for (const std::size_t i : merging)
        all = all.United(masks[i].dirty);
    if (all.IsEmpty()) return all;
    SEGDRAW_CONTRACT(masks.front().width == pixels.width && masks.front().height == pixels.height,
        "masks are merged onto the pixels they were made for");
    const auto width = std::size_t(pixels.width);
    const auto left = std::size_t(all.left) / 8 * 8;
    const std::size_t words = (std::size_t(all.right) - left + 7) / 8;
    const std::span<std::uint64_t> row(mergeRow.data(), words + 1);
    const auto rowBytes = std::as_writable_bytes(row);
    for (int y = all.top; y < all.bottom; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (const std::size_t i : merging) {
            Mask& mask = masks[i];
            if (y < mask.dirty.top || y >= mask.dirty.bottom) continue;
            std::uint8_t* const bytes = mask.bytes.get() + std::size_t(y) * width;
            const auto from = std::size_t(mask.dirty.left), to = std::size_t(mask.dirty.right);
            std::size_t x = from;
            for (; x < to && (x - left) % 8 != 0; ++x)
                rowBytes[x - left] |= std::byte(bytes[x]);
            for (; x + 8 <= to; x += 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + x, 8);
                row[(x - left) / 8] |= word;
            }
            for (; x < to; ++x)
                rowBytes[x - left] |= std::byte(bytes[x]);
            std::memset(bytes + from, 0, to - from);
        }
        std::uint32_t* const out = pixels.pixels + std::ptrdiff_t(y) * pixels.stride;
        for (std::size_t w = 0; w < words; ++w) {
            if (row[w] == 0) continue;
            // The word's pixels all written, those set in the colour: no branch a pixel, which
            // a row that lines cross all over would mispredict.
            const std::size_t from = left + 8 * w, to = std::min(from + 8, width);
            for (std::size_t x = from; x < to; ++x)
                out[x] = rowBytes[x - left] != std::byte(0) ? colour : out[x];
        }
    }
    for (const std::size_t i : merging)
        masks[i].dirty = {};
    return all;
}

} // namespace platform::Drawing
