#include "platform/drawing/LineBatcher.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/WarmUp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace platform::Drawing {

namespace {

// All masks together stay within this: a larger target gets fewer masks than threads.
constexpr std::size_t kMaskBudgetBytes = 24u << 20;

} // namespace

LineTarget::~LineTarget()
{
    SEGDRAW_CONTRACT(!holder, "a line target goes only once no batcher holds lines for it");
}

void LineTarget::ReleaseLines()
{
    if (holder) holder->Release(*this);
}

LineBatcher& LineBatcher::Shared()
{
    static LineBatcher batcher(Threading::WorkerPool::Shared());
    return batcher;
}

LineBatcher::LineBatcher(Threading::WorkerPool& workers)
    : workers(workers)
{
}

LineBatcher::~LineBatcher()
{
    Flush();
    workers.Abandon(batches); // none is left after a flush; their batches go with the store
}

void LineBatcher::CheckOwner() const
{
    SEGDRAW_CONTRACT(std::this_thread::get_id() == owner,
        "a line batcher is used by the thread that made it alone");
}

void LineBatcher::DrawSlowly(LineTarget& lineTarget, std::uint32_t argb, Line line)
{
    CheckOwner();
    if (&lineTarget != target || argb != colour) Retarget(lineTarget, argb);
    if (!parallel) {
        DrawHere(line);
        return;
    }
    filling.push_back(line);
    if (filling.size() >= kBatchLines) Submit();
}

void LineBatcher::DrawRun(
    LineTarget& lineTarget, std::uint32_t argb, std::span<const std::int32_t> lines)
{
    CheckOwner();
    SEGDRAW_CONTRACT(lines.size() % 4 == 0, "a run of lines holds four values a line");
    if (lines.empty()) return;
    if (&lineTarget != target || argb != colour) Retarget(lineTarget, argb);
    std::size_t i = 0;
    // A batch handed over may find the workers changed and leave the batcher drawing here.
    while (parallel && i + 3 < lines.size()) {
        const std::size_t count = std::min(kBatchLines - filling.size(), (lines.size() - i) / 4);
        const std::size_t had = filling.size();
        filling.resize(had + count);
        static_assert(sizeof(Line) == 4 * sizeof(std::int32_t));
        std::memcpy(filling.data() + had, lines.data() + i, count * sizeof(Line));
        i += 4 * count;
        if (filling.size() >= kBatchLines) Submit();
    }
    for (; i + 3 < lines.size(); i += 4)
        DrawHere({ lines[i], lines[i + 1], lines[i + 2], lines[i + 3] });
}

void LineBatcher::Retarget(LineTarget& newTarget, std::uint32_t argb)
{
    Flush();
    pixels = newTarget.Pixels();
    scale = newTarget.Scale();
    SEGDRAW_CONTRACT(pixels.width <= 0 || pixels.stride >= pixels.width,
        "a pixel buffer's stride is at least its width");
    target = &newTarget;
    newTarget.holder = this;
    colour = argb;
    const std::size_t area
        = std::size_t(std::max(0, pixels.width)) * std::size_t(std::max(0, pixels.height));
    maskedThreads = workers.ThreadIndices();
    const std::size_t fit = area > 0 ? kMaskBudgetBytes / (2 * area) : 0;
    const std::size_t count = std::min<std::size_t>(maskedThreads, fit);
    parallel = maskedThreads > 1 && count >= 2;
    if (!parallel) return;
    try {
        filling.reserve(kBatchLines);
        mergeRow.resize(std::size_t(pixels.width) / 8 + 2);
        for (MaskSet& set : sets) {
            if (set.masks.size() != count) set.held = std::make_unique<std::mutex[]>(count);
            set.masks.resize(count);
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
        for (MaskSet& set : sets) {
            set.masks.clear();
            set.held.reset();
        }
    }
}

std::size_t LineBatcher::HoldMask(MaskSet& set, unsigned thread)
{
    const std::size_t count = set.masks.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t mask = (thread + k) % count;
        if (set.held[mask].try_lock()) return mask;
    }
    const std::size_t own = thread % count;
    set.held[own].lock();
    return own;
}

void LineBatcher::DrawBatch(const Batch& batch, Mask& mask) const
{
    const MaskBuffer buffer { mask.bytes.get(), pixels.width, pixels.height, pixels.width };
    for (const Line& line : batch)
        mask.dirty = mask.dirty.United(
            RasterScaledLine(buffer, 1, scale, line.x1, line.y1, line.x2, line.y2));
}

void LineBatcher::DrawFillingHere()
{
    // The owner alone changes sets, so it needs no entry.
    MaskSet& set = sets[currentSet];
    const std::size_t mask = HoldMask(set, workers.OwnerIndex());
    DrawBatch(filling, set.masks[mask]);
    set.held[mask].unlock();
    filling.clear();
    unmerged = true;
}

unsigned LineBatcher::EnterSet()
{
    const std::lock_guard lock(setMutex);
    ++sets[currentSet].drawing;
    return currentSet;
}

void LineBatcher::LeaveSet(unsigned set)
{
    const std::lock_guard lock(setMutex);
    if (--sets[set].drawing == 0 && presenting) setDone.notify_one();
}

void LineBatcher::Submit()
{
    fillingWaited = false;
    if (maskedThreads != workers.ThreadIndices()) {
        // The pool's workers have changed since the masks were made for them (threads that did
        // not start, or a new count): the lines so far go on the pixels, the masks are made anew.
        LineTarget& same = *target;
        Retarget(same, colour);
        return;
    }
    if (inFlight.load(std::memory_order_acquire) >= kBatchesInFlightPerWorker * workers.Workers()) {
        // Enough is queued to keep every worker busy: this one is drawn here, meanwhile.
        DrawFillingHere();
        return;
    }
    unmerged = true;
    Batch* const batch = SpareBatch();
    std::swap(*batch, filling); // the spare's room, kept from batch to batch, is filled next
    filling.clear();
    inFlight.fetch_add(1, std::memory_order_relaxed);
    workers.Submit(batches, [this, batch](unsigned thread) {
        const unsigned set = EnterSet();
        const std::size_t mask = HoldMask(sets[set], thread);
        DrawBatch(*batch, sets[set].masks[mask]);
        sets[set].held[mask].unlock();
        LeaveSet(set);
        GiveBackBatch(batch);
        inFlight.fetch_sub(1, std::memory_order_release);
    });
}

LineBatcher::Batch* LineBatcher::SpareBatch()
{
    {
        const std::lock_guard lock(spareMutex);
        if (!spares.empty()) {
            Batch* const batch = spares.back();
            spares.pop_back();
            return batch;
        }
    }
    // More in flight than ever before: one more, with room in the spares for it to come back to
    // without allocating, on whichever thread drew it.
    Batch& made = store.emplace_back();
    made.reserve(kBatchLines);
    const std::lock_guard lock(spareMutex);
    spares.reserve(store.size());
    return &made;
}

void LineBatcher::GiveBackBatch(Batch* batch) noexcept
{
    const std::lock_guard lock(spareMutex);
    spares.push_back(batch); // within the room made for it
}

void LineBatcher::Prepare(LineTarget& lineTarget) noexcept
{
    CheckOwner();
    try {
        Retarget(lineTarget, 0);
        Flush();
        if (!parallel) return;
        for (MaskSet& set : sets)
            for (Mask& mask : set.masks)
                Threading::TouchPages(mask.bytes.get(), mask.size);
        std::vector<Batch*> made;
        for (std::size_t i = 0; i < kBatchesInFlightPerWorker * workers.Workers() + 1; ++i) {
            made.push_back(SpareBatch());
            Threading::TouchPages(made.back()->data(), kBatchLines * sizeof(Line));
        }
        for (Batch* batch : made)
            GiveBackBatch(batch);
    } catch (const std::bad_alloc&) {
        // Left for the lines to make when they come, or to do without.
    }
}

void LineBatcher::Flush()
{
    CheckOwner();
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
    fillingWaited = false;
    // Forgotten, so that the next line asks for the pixels again: a surface may have moved
    // them meanwhile, to paint on them itself.
    LineTarget* const drawn = std::exchange(target, nullptr);
    drawn->holder = nullptr;
    if (!dirty.IsEmpty()) drawn->Drawn(std::exchange(dirty, {}));
}

void LineBatcher::Present(Threading::Step step) noexcept
{
    CheckOwner();
    if (!target) return;
    if (!parallel) { // the lines are on the pixels already
        Flush();
        return;
    }
    // Lines that wait in a batch not yet full: shown while the work waits for more, or once
    // they have waited a turn.
    if (!filling.empty() && (step == Threading::Step::Wait || fillingWaited)) DrawFillingHere();
    fillingWaited = !filling.empty();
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
    if (!dirty.IsEmpty()) target->Drawn(std::exchange(dirty, {}));
}

// Sets the target's pixels wherever a mask is set, one row at a time, and clears the masks.
// Eight mask bytes are taken at a time: the masks of every worker add up to megabytes.
void LineBatcher::MergeMasks(MaskSet& set) noexcept
{
    PixelRect all;
    for (const Mask& mask : set.masks)
        all = all.United(mask.dirty);
    if (all.IsEmpty()) return;
    const auto width = std::size_t(pixels.width);
    const auto left = std::size_t(all.left) / 8 * 8;
    const std::size_t words = (std::size_t(all.right) - left + 7) / 8;
    SEGDRAW_CONTRACT(words + 1 <= mergeRow.size(), "the merge's row is made with the masks");
    const std::span<std::uint64_t> row(mergeRow.data(), words + 1);
    const auto rowBytes = std::as_writable_bytes(row);
    for (int y = all.top; y < all.bottom; ++y) {
        std::fill(row.begin(), row.end(), 0);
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

void LineBatcher::Release(LineTarget& lineTarget)
{
    if (&lineTarget == target) Flush();
}

} // namespace platform::Drawing
