#pragma once
// Lines drawn on every core. Lines of one colour commute: the pixels that a run of them sets
// are the same in any order. So the pool queues the lines it is given, in batches, and its
// workers rasterise each batch into a mask of their own. Flush, on the caller's thread, waits
// for them and sets the masked pixels on the target, which no worker touches. A line for
// another target or in another colour flushes the lines queued before it, so their order shows
// nowhere. With no workers, or a target too large for a mask per worker, every line is drawn at
// once on the caller's thread. Free of Qt.
//
// One thread uses a pool: it alone calls its functions and touches its targets.

#include "platform/LineRaster.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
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
    // The process's pool: a worker for each core besides the window's thread.
    static LinePool& Shared();

    // Workers start with the first batch they are given and sleep when there is none.
    explicit LinePool(unsigned workers);
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

    void Draw(LineTarget& target, std::uint32_t argb, int x1, int y1, int x2, int y2);
    // Puts every queued line on its target, and tells the target.
    void Flush();
    // Flushes if lines are queued for the target, which is about to move its pixels or to go.
    void Release(LineTarget& target);

    // Flushes, then draws with this many workers from now on; 0 draws on the caller's thread.
    void SetWorkers(unsigned count);
    unsigned Workers() const { return workerCount; }

private:
    struct Line {
        int x1, y1, x2, y2;
    };
    using Batch = std::vector<Line>;
    struct Mask {
        std::vector<std::uint8_t> bytes;
        PixelRect dirty;
    };

    void Retarget(LineTarget& newTarget, std::uint32_t argb);
    void Submit();
    void MergeMasks();
    void StartWorkers();
    void StopWorkers();
    void Work(std::size_t index);

    unsigned workerCount;
    // The caller's side.
    LineTarget* target = nullptr;
    PixelBuffer pixels;
    std::uint32_t colour = 0;
    bool parallel = false;
    bool submitted = false; // batches went to the workers since the last flush
    Batch filling;
    PixelRect dirty;
    std::vector<Mask> masks; // one a worker, touched by the caller only while they are idle

    // Shared with the workers, under the mutex.
    std::mutex mutex;
    std::condition_variable work; // a batch is pending, or the workers are to stop
    std::condition_variable progress; // a batch is done
    std::deque<Batch> pending;
    std::vector<Batch> spare;
    unsigned busy = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace platform::Drawing
