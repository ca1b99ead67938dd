#pragma once
// Lines drawn on every core. Lines of one colour commute: the pixels that a run of them sets
// are the same in any order. So the batcher hands the lines it is given to the workers of a
// worker pool in batches, which each rasterise into a mask, at the target's scale; while enough
// batches are in flight, the owner draws the next one itself. A run whose values are kept by a
// lease (Leases.h) is drawn where it lies, in views of a batch's size, each holding the lease
// until it is drawn; lines given one at a time, or a run without a lease, are copied into
// batches of the batcher's own. Free of Qt.
//
// Its parts: the target's pixels held in a TargetLease (lent, given back, wanted back, the
// rectangle drawn); the masks' number and memory set by the MaskBudget; the batches from a
// BatchStore, and the masks they are drawn into from Masks, which also merges them onto the
// pixels; the store holds the batches of copied lines alone, since a run's views need none. The
// batcher keeps the queue, the submit, the flush and the present: when a batch goes
// to the workers and when the owner draws it, and when lines reach the target. Its public calls
// call its private steps, and those its parts, never the other way.
// - Flush, on the owner's thread, waits for the batches and sets the masked pixels on the
//   target, which no worker touches. A line for another target or in another colour flushes
//   the lines queued before it, so their order shows nowhere.
// - Present, for a screen that shows a long run of lines as it fills: it merges the masks that
//   no batch holds, while the workers go on drawing into the others, which it merges at a later
//   turn; it waits for no worker while a mask is free, so a worker that the system puts aside
//   holds up no turn. Lines of a batch not yet full are drawn then too, once the batch has
//   waited a turn. When the work waits for data it flushes instead: every line queued shows
//   then. It keeps the target's pixels, unless the target wants them back.
// - Prepare, for a target that will be drawn on: its masks and a queue's worth of batches made
//   and their pages touched beforehand.
// - Every change meets the batcher at one point (Meet): another target or colour, a target that
//   wants its pixels back (LineTarget.h), workers other than those its masks were made for.
// With no workers, or room for fewer than two masks (or no memory for them), every line is
// drawn at once on the owner's thread.
//
// Calls that can wait, on the owner's thread and through the one place where it meets the
// workers (Meeting.h): Draw and DrawRun (for a mask, a batch or a flush, at a change or where
// enough batches are in flight), Flush and Release (for the batches), Prepare, and Present:
// where every mask is held, for the first let go, and when it flushes.
//
// Contracts: one thread, the one that made it, uses a batcher; it alone touches the targets, and
// never from the message loop's part of a turn (LoopTurns.h): what Qt runs there calls nothing
// of the drawing.

#include "platform/drawing/BatchStore.h"
#include "platform/drawing/LineRaster.h"
#include "platform/drawing/LineTarget.h"
#include "platform/drawing/MaskBudget.h"
#include "platform/drawing/Masks.h"
#include "platform/drawing/ScaledLineRaster.h"
#include "platform/drawing/TargetLease.h"
#include "platform/threading/Leases.h"
#include "platform/threading/LoopTurns.h"
#include "platform/threading/WorkerPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

namespace platform::Drawing {

class LineBatcher {
public:
    // The process's batcher, on the process's workers.
    static LineBatcher& Shared();

    explicit LineBatcher(Threading::WorkerPool& workers);
    // Gives back the pixels it holds, with every line on them.
    ~LineBatcher();
    LineBatcher(const LineBatcher&) = delete;
    LineBatcher& operator=(const LineBatcher&) = delete;

    // Inline: a press queues every line of its file here.
    void Draw(LineTarget& lineTarget, std::uint32_t argb, int x1, int y1, int x2, int y2)
    {
        if (Current(lineTarget, argb) && parallel && filling.size() + 1 < kBatchLines)
            filling.push_back({ x1, y1, x2, y2 });
        else
            DrawSlowly(lineTarget, argb, { x1, y1, x2, y2 });
    }
    // Lines of four coordinates each, x1 y1 x2 y2, drawn as Draw would draw them one by one.
    // With a lease on them, the workers draw them where they are, keeping the lease until they
    // are drawn; without, they are copied before it returns.
    void DrawRun(LineTarget& lineTarget, std::uint32_t argb, std::span<const std::int32_t> lines,
        Threading::Lease keeps = {});
    // Puts every queued line on its target, and tells the target; keeps its pixels.
    void Flush();
    // Flushes and gives the target its pixels back, if the batcher holds them.
    void Release(LineTarget& lineTarget);
    // Readies the batcher for lines on the target, while nothing is drawn yet: its masks and
    // batches are made and their pages touched, so that the first lines cost what later ones do.
    void Prepare(LineTarget& lineTarget) noexcept;
    // Puts the lines drawn until the turn before on the target, and tells it; flushes when
    // `step`, why the work offered the turn this is for, is a wait for data.
    void Present(Threading::Step step) noexcept;

    // The pool its lines are drawn on.
    Threading::WorkerPool& Workers() const { return workers; }

    // How many masks and batches it has made so far: a first press that makes none met what a
    // warm-up readied.
    std::size_t Made() const { return masks.Made() + store.Made(); }

    // What it takes to draw on every core, for a target of `pixels` device pixels and a pool of
    // so many workers: its masks and its batches of copied lines. For a budget of the address
    // space.
    static std::size_t BytesOnEveryCore(unsigned workers, std::size_t pixels);

private:
    // A batch is about 0.3 ms of drawing for in-area lines: small enough that a flush waits
    // little for the batches in flight, large enough that handing one over costs nothing.
    static constexpr std::size_t kBatchLines = 1024;
    // Enough to keep every worker busy while a turn of the message loop merges masks
    // and paints; beyond it the owner draws, and a flush waits for no more than this.
    static constexpr std::size_t kBatchesInFlightPerWorker = 8;
    // Copied lines are few in a press (a record across two slices, now and then), so that one
    // batch a worker of them in flight is enough; with the one being filled, what the store
    // makes at most.
    static std::size_t CopiedBatches(unsigned workers) { return workers + 1; }

    // Lines for the target in the colour go on as the lines before them.
    bool Current(const LineTarget& lineTarget, std::uint32_t argb) const
    {
        return lease.Holds(lineTarget) && argb == colour;
    }
    // A change to meet first: not current, or other workers than the masks were made for.
    bool Changed(const LineTarget& lineTarget, std::uint32_t argb) const
    {
        return !Current(lineTarget, argb) || maskedThreads != workers.ThreadIndices();
    }
    void Meet(LineTarget& lineTarget, std::uint32_t argb);
    void MakeMasks();
    // Puts every queued line on the pixels held, and tells the target.
    void PutQueued();
    // Puts every queued line on the pixels held, and gives them back.
    void GiveBack();
    void DrawSlowly(LineTarget& lineTarget, std::uint32_t argb, BatchedLine line);
    // Draws the line on the target's pixels at once, here, in the batcher's colour.
    void DrawHere(const BatchedLine& line)
    {
        lease.Drawn(RasterScaledLine(
            lease.Pixels(), colour, lease.Scale(), line.x1, line.y1, line.x2, line.y2));
    }
    // Batches and views handed over and not drawn yet.
    std::size_t InFlight() const { return store.Out() + viewsOut.load(std::memory_order_acquire); }
    bool EnoughInFlight() const
    {
        return InFlight() >= kBatchesInFlightPerWorker * workers.Workers();
    }
    void Submit();
    // Hands the workers a view of a run's values, which `keeps` keeps until it is drawn.
    void SubmitView(std::span<const std::int32_t> view, const Threading::Lease& keeps);
    void DrawBatch(const Batch& batch, Masks::Mask& mask) const;
    void DrawValues(std::span<const std::int32_t> values, Masks::Mask& mask) const;
    // The owner draws these values into a mask.
    void DrawValuesHere(std::span<const std::int32_t> values);
    // The owner draws the batch being filled into a mask.
    void DrawFillingHere();
    // The owner draws the batch being filled on the pixels at once.
    void DrawFillingOnPixels();
    void CheckOwner() const;

    Threading::WorkerPool& workers;
    const std::thread::id owner = std::this_thread::get_id();
    TargetLease lease;
    std::uint32_t colour = 0;
    bool parallel = false;
    unsigned maskedThreads = 0; // the pool's thread indices when the masks were made
    bool unmerged = false; // batches were handed over since the last flush
    bool fillingWaited = false; // the batch being filled was there at the last turn already
    Batch filling;
    Masks masks { workers.Meets() };
    BatchStore store { kBatchLines, workers.Meets() };
    std::atomic<std::size_t> viewsOut = 0;
    Threading::JobGroup batches;
};

} // namespace platform::Drawing
