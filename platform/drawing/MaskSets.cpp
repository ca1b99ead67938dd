/*
 * Lets batches on many threads draw lines into byte masks of their own, then ors those masks row
 * by row and writes the colour wherever a byte is set. A hold counts itself into the current set
 * before it locks a mask there, and that count tells the owner whether the other set is at rest.
 * The merge therefore takes no mask's lock, and it leaves bytes and bounds clear for later
 * batches.
 */
#include "platform/drawing/MaskSets.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/TouchPages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace platform::Drawing {

namespace {

// The set's masks: the thread's own if it is free (so that masks stay in their threads' caches),
// else any that is, else the thread's own once it is let go.
std::size_t HoldOne(std::mutex* held, std::size_t count, unsigned thread)
{
    // Starts at the thread's own mask and wraps round: with 4 masks, thread 5 tries 1, 2, 3, then
    // 0.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t mask = (thread + k) % count;
        if (held[mask].try_lock()) return mask;
    }
    const std::size_t own = thread % count;
    held[own].lock();
    return own;
}

} // namespace

MaskSets::Held::Held(MaskSets& sets, unsigned thread)
    : sets(sets)
{
    {
        // Reading the current set and counting into it must be one step. Were they apart, the
        // owner could change sets in between, later find a count of zero, and merge a mask while
        // this batch draws into it.
        const std::lock_guard lock(sets.mutex);
        set = sets.current;
        ++sets.sets[set].drawing;
    }
    Set& entered = sets.sets[set];
    SEGDRAW_CONTRACT(!entered.masks.empty(), "masks are made before a batch holds one");
    index = HoldOne(entered.held.get(), entered.masks.size(), thread);
    mask = &entered.masks[index];
}

MaskSets::Held::~Held()
{
    // The mask is let go before the count drops, so a count of zero means that no batch has a mask
    // of the set locked. Taking the mutex for the count also makes this batch's bytes visible to
    // the owner.
    sets.sets[set].held[index].unlock();
    const std::lock_guard lock(sets.mutex);
    --sets.sets[set].drawing;
}

void MaskSets::CheckOwner() const
{
    SEGDRAW_CONTRACT(std::this_thread::get_id() == owner,
        "mask sets are made, exchanged and merged by the thread that made them alone");
}

void MaskSets::Make(std::size_t count, int width, int height)
{
    CheckOwner();
    const std::size_t area = std::size_t(std::max(0, width)) * std::size_t(std::max(0, height));
    try {
        mergeRow.resize(std::size_t(std::max(0, width)) / 8 + 2);
        for (Set& set : sets) {
            SEGDRAW_CONTRACT(set.drawing == 0, "masks are made with no batch holding one");
            // Mutexes cannot be moved, so another count needs a new array.
            if (set.masks.size() != count) set.held = std::make_unique<std::mutex[]>(count);
            set.masks.resize(count);
            for (Mask& mask : set.masks) {
                if (mask.bytes && mask.width == width && mask.height == height) continue;
                mask.bytes.reset(static_cast<std::uint8_t*>(std::calloc(area, 1)));
                if (!mask.bytes) throw std::bad_alloc();
                mask.width = width;
                mask.height = height;
                mask.dirty = {};
                ++made;
            }
        }
    } catch (const std::bad_alloc&) {
        // A failure part way would leave masks without memory, or sets of unequal size.
        Clear();
        throw;
    }
}

void MaskSets::Clear() noexcept
{
    CheckOwner();
    for (Set& set : sets) {
        set.masks.clear();
        set.held.reset();
    }
}

void MaskSets::TouchPages() noexcept
{
    for (Set& set : sets)
        for (Mask& mask : set.masks)
            Threading::TouchPages(
                mask.bytes.get(), std::size_t(mask.width) * std::size_t(mask.height));
}

PixelRect MaskSets::MergeLeftAndChange(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    CheckOwner();
    // Only the owner writes `current`, so it may read it here without the mutex. Lines drawn into
    // set 0 before the first call reach the pixels at the second: the first merges set 1 and makes
    // it current.
    Set& left = sets[current ^ 1];
    {
        const std::lock_guard lock(mutex);
        if (left.drawing != 0) return {};
    }
    // No batch enters it meanwhile: they enter the current set.
    const PixelRect merged = Merge(left, pixels, colour);
    const std::lock_guard lock(mutex);
    current ^= 1;
    return merged;
}

PixelRect MaskSets::MergeAll(PixelBuffer pixels, std::uint32_t colour) noexcept
{
    CheckOwner();
    return Merge(sets[0], pixels, colour).United(Merge(sets[1], pixels, colour));
}

// Eight mask bytes are taken at a time: the masks of every worker add up to megabytes.
PixelRect MaskSets::Merge(Set& set, PixelBuffer pixels, std::uint32_t colour) noexcept
{
    PixelRect all;
    for (const Mask& mask : set.masks)
        all = all.United(mask.dirty);
    if (all.IsEmpty()) return all;
    SEGDRAW_CONTRACT(
        set.masks.front().width == pixels.width && set.masks.front().height == pixels.height,
        "masks are merged onto the pixels they were made for");
    const auto width = std::size_t(pixels.width);
    // Rounded down to a multiple of 8: bounds of 13 to 30 give a left of 8 and 3 words, for pixels
    // 8 to 31.
    const auto left = std::size_t(all.left) / 8 * 8;
    const std::size_t words = (std::size_t(all.right) - left + 7) / 8;
    const std::span<std::uint64_t> row(mergeRow.data(), words + 1);
    const auto rowBytes = std::as_writable_bytes(row);
    for (int y = all.top; y < all.bottom; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (Mask& mask : set.masks) {
            if (y < mask.dirty.top || y >= mask.dirty.bottom) continue;
            std::uint8_t* const bytes = mask.bytes.get() + std::size_t(y) * width;
            const auto from = std::size_t(mask.dirty.left), to = std::size_t(mask.dirty.right);
            std::size_t x = from;
            // Single bytes up to a word boundary of the row, whole words, then single bytes again:
            // from 13 to 30 that is 13 to 15, 16 to 23, and 24 to 29.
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
    // Reset only after the last row, since each row reads these bounds.
    for (Mask& mask : set.masks)
        mask.dirty = {};
    return all;
}

} // namespace platform::Drawing
