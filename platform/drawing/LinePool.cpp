#include "platform/drawing/LinePool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace platform::Drawing {

namespace {

// All masks together stay within this; a larger target is drawn on the caller's thread.
constexpr std::size_t kMaskBudgetBytes = 24u << 20;

} // namespace

LinePool& LinePool::Shared()
{
    static LinePool pool(Threading::WorkerPool::Shared());
    return pool;
}

LinePool::LinePool(Threading::WorkerPool& workers)
    : workers(workers)
{
}

LinePool::~LinePool()
{
    workers.Wait(batches);
}

void LinePool::DrawSlowly(LineTarget& lineTarget, std::uint32_t argb, Line line)
{
    if (&lineTarget != target || argb != colour) Retarget(lineTarget, argb);
    if (!parallel) {
        DrawHere(line);
        return;
    }
    filling.push_back(line);
    if (filling.size() >= kBatchLines) Submit();
}

void LinePool::DrawRun(
    LineTarget& lineTarget, std::uint32_t argb, std::span<const std::int32_t> lines)
{
    if (lines.empty()) return;
    if (&lineTarget != target || argb != colour) Retarget(lineTarget, argb);
    if (!parallel) {
        for (std::size_t i = 0; i + 3 < lines.size(); i += 4)
            DrawHere({ lines[i], lines[i + 1], lines[i + 2], lines[i + 3] });
        return;
    }
    for (std::size_t i = 0; i + 3 < lines.size();) {
        const std::size_t count = std::min(kBatchLines - filling.size(), (lines.size() - i) / 4);
        const std::size_t had = filling.size();
        filling.resize(had + count);
        static_assert(sizeof(Line) == 4 * sizeof(std::int32_t));
        std::memcpy(filling.data() + had, lines.data() + i, count * sizeof(Line));
        i += 4 * count;
        if (filling.size() >= kBatchLines) Submit();
    }
}

void LinePool::Retarget(LineTarget& newTarget, std::uint32_t argb)
{
    Flush();
    pixels = newTarget.Pixels();
    target = &newTarget;
    colour = argb;
    const std::size_t area
        = std::size_t(std::max(0, pixels.width)) * std::size_t(std::max(0, pixels.height));
    const std::size_t threads = workers.Workers() + 1; // the caller draws a batch now and then
    parallel = threads > 1 && area > 0 && 2 * area * threads <= kMaskBudgetBytes;
    if (!parallel) return;
    try {
        filling.reserve(kBatchLines);
        for (MaskSet& set : sets) {
            set.masks.resize(threads);
            for (Mask& mask : set.masks) {
                if (mask.size == area) continue; // merging leaves them clear
                mask.bytes.reset(static_cast<std::uint8_t*>(std::calloc(area, 1)));
                if (!mask.bytes) throw std::bad_alloc();
                mask.size = area;
            }
        }
    } catch (const std::bad_alloc&) {
        // No room for the masks: every line is drawn at once, here.
        parallel = false;
        for (MaskSet& set : sets)
            set.masks.clear();
    }
}

void LinePool::DrawBatch(const Batch& batch, Mask& mask) const
{
    const MaskBuffer buffer { mask.bytes.get(), pixels.width, pixels.height, pixels.width };
    for (const Line& line : batch)
        mask.dirty = mask.dirty.United(RasterLine(buffer, 1, line.x1, line.y1, line.x2, line.y2));
}

unsigned LinePool::EnterSet()
{
    const std::lock_guard lock(setMutex);
    ++sets[currentSet].drawing;
    return currentSet;
}

void LinePool::LeaveSet(unsigned set)
{
    const std::lock_guard lock(setMutex);
    if (--sets[set].drawing == 0 && presenting) setDone.notify_one();
}

void LinePool::Submit()
{
    if (sets[0].masks.size() != workers.Workers() + 1) {
        // The pool's workers have changed since the masks were made for them (threads that did
        // not start, or a new count): the lines so far go on the pixels, the masks are made anew.
        LineTarget& same = *target;
        Retarget(same, colour);
        return;
    }
    unmerged = true;
    if (inFlight.load(std::memory_order_acquire) >= kBatchesInFlightPerWorker * workers.Workers()) {
        // Enough is queued to keep every worker busy: this one is drawn here, meanwhile. The
        // caller alone changes sets, so it needs no entry.
        DrawBatch(filling, sets[currentSet].masks[workers.Workers()]);
        filling.clear();
        return;
    }
    auto batch = std::make_shared<Batch>(std::move(filling));
    inFlight.fetch_add(1, std::memory_order_relaxed);
    workers.Submit(batches, [this, batch](unsigned thread) {
        const unsigned set = EnterSet();
        DrawBatch(*batch, sets[set].masks[thread]);
        LeaveSet(set);
        inFlight.fetch_sub(1, std::memory_order_release);
    });
    filling = Batch();
    filling.reserve(kBatchLines);
}

void LinePool::Flush()
{
    if (!target) return;
    if (unmerged) {
        workers.Wait(batches); // the batches no worker has started are drawn here meanwhile
        unmerged = false;
        for (MaskSet& set : sets)
            MergeMasks(set);
    }
    // Too few to hand over: drawn here.
    for (const Line& line : filling)
        DrawHere(line);
    filling.clear();
    // Forgotten, so that the next line asks for the pixels again: a surface may have moved
    // them meanwhile, to paint on them itself.
    LineTarget* const drawn = std::exchange(target, nullptr);
    if (!dirty.IsEmpty()) drawn->Drawn(std::exchange(dirty, {}));
}

void LinePool::Present()
{
    if (!target) return;
    if (!parallel) { // the lines are on the pixels already
        Flush();
        return;
    }
    MaskSet* done;
    {
        std::unique_lock lock(setMutex);
        done = &sets[currentSet];
        currentSet ^= 1;
        presenting = true;
        setDone.wait(lock, [done] { return done->drawing == 0; });
        presenting = false;
    }
    MergeMasks(*done);
    // A batch that is not full shows too: a press that waits for its data may not fill it for
    // a long time.
    for (const Line& line : filling)
        DrawHere(line);
    filling.clear();
    if (!dirty.IsEmpty()) target->Drawn(std::exchange(dirty, {}));
}

// Sets the target's pixels wherever a mask is set, one row at a time, and clears the masks.
// Eight mask bytes are taken at a time: the masks of every worker add up to megabytes.
void LinePool::MergeMasks(MaskSet& set)
{
    PixelRect all;
    for (const Mask& mask : set.masks)
        all = all.United(mask.dirty);
    if (all.IsEmpty()) return;
    const auto width = std::size_t(pixels.width);
    const auto left = std::size_t(all.left) / 8 * 8;
    const std::size_t words = (std::size_t(all.right) - left + 7) / 8;
    std::vector<std::uint64_t> row(words + 1);
    for (int y = all.top; y < all.bottom; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const auto rowBytes = std::as_writable_bytes(std::span(row));
        for (Mask& mask : set.masks) {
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
            for (std::size_t x = left + 8 * w; x < std::min(left + 8 * w + 8, width); ++x)
                if (rowBytes[x - left] != std::byte(0)) out[x] = colour;
        }
    }
    for (Mask& mask : set.masks)
        mask.dirty = {};
    dirty = dirty.United(all);
}

void LinePool::Release(LineTarget& lineTarget)
{
    if (&lineTarget == target) Flush();
}

} // namespace platform::Drawing
