#pragma once
// Lines drawn on every core. Lines of one colour commute: the pixels that a run of them sets
// are the same in any order. So the batcher copies the lines it is given into batches, and the
// workers of a worker pool rasterise each batch into a mask, at the target's scale; while
// enough batches are in flight, the owner draws the next one itself. Free of Qt.
//
// What it has:
// - Flush, on the owner's thread, waits for the batches and sets the masked pixels on the
//   target, which no worker touches. A line for another target or in another colour flushes
//   the lines queued before it, so their order shows nowhere.
// - Present, for a screen that shows a long run of lines as it fills: the masks come in two
//   sets; a batch draws into the set of the moment it starts, and Present changes sets, waits
//   only for the batches still drawing into the other set, and merges that set while the
//   workers go on with the rest. Lines of a batch not yet full are drawn then too, when the
//   work waits for data or the batch has waited a turn.
// - Masks in proportion to the memory they take: one a thread while two sets of them fit a
//   budget, fewer for a larger target (a screen at a high scale), which then several threads
//   share, each batch drawing into one that no other batch holds. With no workers, or room for
//   fewer than two masks a set (or no memory for them), every line is drawn at once on the
//   owner's thread.
// - Prepare, for a target that will be drawn on: its masks and a queue's worth of batches made
//   and their pages touched beforehand; batches are kept and used again.
//
// Contracts: one thread, the one that made it, uses a batcher; it alone touches the targets.

#include "platform/drawing/LineRaster.h"
#include "platform/drawing/LineTarget.h"
#include "platform/drawing/ScaledLineRaster.h"
#include "platform/threading/LoopTurns.h"
#include "platform/threading/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace platform::Drawing {

class LineBatcher {
public:
    // The process's batcher, on the process's workers.
    static LineBatcher& Shared();

    explicit LineBatcher(Threading::WorkerPool& workers);
    ~LineBatcher();
    LineBatcher(const LineBatcher&) = delete;
    LineBatcher& operator=(const LineBatcher&) = delete;

    // Inline: a press queues every line of its file here.
    void Draw(LineTarget& lineTarget, std::uint32_t argb, int x1, int y1, int x2, int y2)
    {
        if (&lineTarget == target && argb == colour && parallel && filling.size() + 1 < kBatchLines)
            filling.push_back({ x1, y1, x2, y2 });
        else
            DrawSlowly(lineTarget, argb, { x1, y1, x2, y2 });
    }
    // Lines of four coordinates each, x1 y1 x2 y2, drawn as Draw would draw them one by one.
    void DrawRun(LineTarget& lineTarget, std::uint32_t argb, std::span<const std::int32_t> lines);
    // Puts every queued line on its target, and tells the target.
    void Flush();
    // Readies the batcher for lines on the target, while nothing is drawn yet: its masks and
    // batches are made and their pages touched, so that the first lines cost what later ones do.
    void Prepare(LineTarget& lineTarget) noexcept;
    // Puts the lines drawn so far on the target, and tells it, keeping the target. It waits for
    // no more than the batches being drawn. `step`: why the work offered the turn this is for.
    void Present(Threading::Step step) noexcept;

private:
    friend class LineTarget;

    struct Line {
        int x1, y1, x2, y2;
    };
    using Batch = std::vector<Line>;
    // A byte a pixel, zero but where a line has set it; the memory comes zeroed from the
    // system, and Prepare touches its pages before the first line.
    struct Mask {
        struct Free {
            void operator()(std::uint8_t* bytes) const { std::free(bytes); }
        };
        std::unique_ptr<std::uint8_t[], Free> bytes;
        std::size_t size = 0;
        PixelRect dirty;
    };
    // The masks a batch may draw into; each held by one batch at a time, under its lock.
    struct MaskSet {
        std::vector<Mask> masks;
        std::unique_ptr<std::mutex[]> held; // one a mask
        std::size_t drawing = 0; // batches drawing into it now, under setMutex
    };

    // A batch is about 0.3 ms of drawing for in-area lines: small enough that a flush waits
    // little for the batches in flight, large enough that handing one over costs nothing.
    static constexpr std::size_t kBatchLines = 1024;
    // Enough to keep every worker busy while a turn of the message loop merges a set of masks
    // and paints; beyond it the owner draws, and a flush waits for no more than this.
    static constexpr std::size_t kBatchesInFlightPerWorker = 8;

    void DrawSlowly(LineTarget& lineTarget, std::uint32_t argb, Line line);
    // Draws the line on the target's pixels at once, here, in the batcher's colour.
    void DrawHere(const Line& line)
    {
        dirty = dirty.United(
            RasterScaledLine(pixels, colour, scale, line.x1, line.y1, line.x2, line.y2));
    }
    void Retarget(LineTarget& newTarget, std::uint32_t argb);
    void Submit();
    void DrawBatch(const Batch& batch, Mask& mask) const;
    // A batch whose room is kept from one use to the next, on the owner's thread; and its
    // return, from the thread that drew it.
    Batch* SpareBatch();
    void GiveBackBatch(Batch* batch) noexcept;
    // A mask of the set that no other batch holds, held until its batch is drawn: the thread's
    // own if it is free (so that masks stay in their threads' caches), else any that is, else
    // the thread's own once it is let go.
    static std::size_t HoldMask(MaskSet& set, unsigned thread);
    // The owner draws the batch being filled into its own mask of the current set.
    void DrawFillingHere();
    unsigned EnterSet();
    void LeaveSet(unsigned set);
    void MergeMasks(MaskSet& set) noexcept;
    // Flushes if lines are queued for the target, which is about to move its pixels or to go.
    void Release(LineTarget& lineTarget);
    void CheckOwner() const;

    Threading::WorkerPool& workers;
    const std::thread::id owner = std::this_thread::get_id();
    LineTarget* target = nullptr;
    PixelBuffer pixels; // in device pixels
    LineScale scale;
    std::uint32_t colour = 0;
    bool parallel = false;
    unsigned maskedThreads = 0; // the pool's thread indices when the masks were made
    bool unmerged = false; // batches were drawn into the masks since the last flush
    bool fillingWaited = false; // the batch being filled was there at the last turn already
    std::atomic<std::size_t> inFlight = 0; // batches handed to the workers and not yet drawn
    Batch filling;
    PixelRect dirty;
    std::vector<std::uint64_t> mergeRow; // a row of the masks or'd together, eight bytes a word
    std::mutex setMutex;
    std::condition_variable setDone; // the set Present waits for has no batch drawing into it
    bool presenting = false; // Present waits, under setMutex: no batch wakes anyone otherwise
    unsigned currentSet = 0; // where batches that start draw; changed by the owner, under setMutex
    MaskSet sets[2];
    std::deque<Batch> store; // every batch made, at stable addresses; the owner's alone
    std::mutex spareMutex;
    std::vector<Batch*> spares; // those not in flight, under spareMutex
    Threading::JobGroup batches;
};

} // namespace platform::Drawing
