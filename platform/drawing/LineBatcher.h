#pragma once
// Lines drawn on every core. Lines of one colour commute: the pixels that a run of them sets
// are the same in any order. So the pool queues the lines it is given, in batches, and the
// workers of a worker pool rasterise each batch into a mask of their own; while enough batches
// are in flight, the caller draws the next one into a mask of its own. Flush, on the caller's
// thread, waits for them and sets the masked pixels on the target, which no worker touches. A
// line for another target or in another colour flushes the lines queued before it, so their
// order shows nowhere. With no workers, or a target too large for two masks per thread (or no
// memory for them), every line is drawn at once on the caller's thread. Free of Qt.
//
// The masks come in two sets. A batch draws into the set of the moment it starts, and Present
// changes sets: it waits only for the batches still drawing into the other set, and merges
// that set while the workers go on with the rest, into this one.
//
// One thread uses a pool: it alone calls its functions and touches its targets.

#include "platform/drawing/LineRaster.h"
#include "platform/threading/WorkerPool.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace platform::Drawing {

// What a pool draws on.
class LineTarget {
public:
    // The pixels. The pool asks again after every flush; until then they must stay where they
    // are, or the target releases the pool first.
    virtual PixelBuffer Pixels() = 0;
    // Every line queued for the target is on its pixels; these changed.
    virtual void Drawn(PixelRect changed) = 0;

protected:
    ~LineTarget() = default;
};

class LinePool {
public:
    // The process's pool, on the process's workers.
    static LinePool& Shared();

    explicit LinePool(Threading::WorkerPool& workers);
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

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
    // Puts the lines drawn so far on the target, and tells it: for a screen that shows a long
    // run of lines as it fills. It waits for no more than the batches being drawn, and keeps
    // the target.
    void Present();
    // Flushes if lines are queued for the target, which is about to move its pixels or to go.
    void Release(LineTarget& target);

private:
    struct Line {
        int x1, y1, x2, y2;
    };
    using Batch = std::vector<Line>;
    // A byte a pixel, zero but where a line has set it. The memory comes zeroed from the
    // system, and so its pages first come to be with the thread that first draws into them.
    struct Mask {
        struct Free {
            void operator()(std::uint8_t* bytes) const { std::free(bytes); }
        };
        std::unique_ptr<std::uint8_t[], Free> bytes;
        std::size_t size = 0;
        PixelRect dirty;
    };
    // One mask a thread, the caller's last, each touched by its thread alone while a batch runs.
    struct MaskSet {
        std::vector<Mask> masks;
        std::size_t drawing = 0; // batches drawing into it now, under setMutex
    };

    // A batch is about 0.3 ms of drawing for in-area lines: small enough that a flush waits
    // little for the batches in flight, large enough that handing one over costs nothing.
    static constexpr std::size_t kBatchLines = 1024;
    // Enough to keep every worker busy while a turn of the message loop merges a set of masks
    // and paints; beyond it the caller draws, and a flush waits for no more than this.
    static constexpr std::size_t kBatchesInFlightPerWorker = 8;

    void DrawSlowly(LineTarget& lineTarget, std::uint32_t argb, Line line);
    // Draws the line on the target's pixels at once, here, in the pool's colour.
    void DrawHere(const Line& line)
    {
        dirty = dirty.United(RasterLine(pixels, colour, line.x1, line.y1, line.x2, line.y2));
    }
    void Retarget(LineTarget& newTarget, std::uint32_t argb);
    void Submit();
    void DrawBatch(const Batch& batch, Mask& mask) const;
    unsigned EnterSet();
    void LeaveSet(unsigned set);
    void MergeMasks(MaskSet& set);

    Threading::WorkerPool& workers;
    LineTarget* target = nullptr;
    PixelBuffer pixels;
    std::uint32_t colour = 0;
    bool parallel = false;
    bool unmerged = false; // batches were drawn into the masks since the last flush
    std::atomic<std::size_t> inFlight = 0; // batches handed to the workers and not yet drawn
    Batch filling;
    PixelRect dirty;
    std::mutex setMutex;
    std::condition_variable setDone; // the set Present waits for has no batch drawing into it
    bool presenting = false; // Present waits, under setMutex: no batch wakes anyone otherwise
    unsigned currentSet = 0; // where batches that start draw; changed by the caller, under setMutex
    MaskSet sets[2];
    // Last, so that however the pool ends, its batches end before what they draw into.
    Threading::WorkerPool::Group batches;
};

} // namespace platform::Drawing
