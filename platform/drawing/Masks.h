#pragma once
// The line batcher's masks. A batch draws into a mask that no other batch holds meanwhile, its
// thread's own where that is free, so that masks stay in their threads' caches. At a turn the
// owner merges onto the pixels every mask that no batch holds then, and asks for the others: a
// batch that starts leaves a mask asked for to the owner while another is free, and the owner
// merges it at a later turn. So a turn waits for no worker while a mask is free (the owner's
// own, where there is one a thread), and one whose thread was put aside holds up nothing but
// its own lines. One mask a thread is enough for every thread to draw at once, where masks in
// two sets, one drawn into while the other waited for its merge, took twice the memory for it:
// on a screen at a high scale, where the memory holds fewer masks than there are threads, that
// held threads back. Free of Qt.
//
// Calls that can wait: a hold's start, where every mask is held, and MergeFree, where every mask
// is held, each for the first let go; MergeAll, for a mask a batch still holds, which the
// contracts forbid. The owner waits where it meets the workers (Meeting.h), which lets them go
// from cores of their own when it is held up; a worker waits for its own mask. The rest wait
// for nothing.
//
// Contracts: any thread holds masks; the thread that made them alone makes and merges them, and
// it holds none while it does; masks are made, and all merged, with no batch holding one.

#include "platform/drawing/LineRaster.h"
#include "platform/drawing/StepPath.h"
#include "platform/threading/Meeting.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::Drawing {

class Masks {
public:
    // A byte a pixel, zero but where a line has set it, and what bounds the pixels set. Each on
    // a cache line of its own, since each is written by the thread that holds it.
    class alignas(64) Mask {
    public:
        MaskBuffer Buffer() const { return { bytes.get(), width, height, width }; }
        // Bounds the pixels that lines drawn into it have set.
        void Marked(PixelRect changed) { dirty = dirty.United(changed); }

    private:
        friend class Masks;
        struct Free {
            void operator()(std::uint8_t* memory) const { std::free(memory); }
        };
        std::unique_ptr<std::uint8_t[], Free> bytes;
        int width = 0, height = 0;
        PixelRect dirty;
        // Bounds what merges have taken and left set: the next hold clears it, on the holder's
        // thread, so that a turn's merge only reads.
        PixelRect stale;
    };

    // The owner waits for its workers' masks at `meeting`, which they tell when they let go.
    // `path`: whether merges take vector instructions where the processor has them, or the
    // plain loop; both set the same pixels.
    explicit Masks(Threading::Meeting& meeting, StepPath path = StepPath::Fastest);
    Masks(const Masks&) = delete;
    Masks& operator=(const Masks&) = delete;

    // A mask held for one batch, until the hold goes. `thread`: the holder's index, whose own
    // mask it takes when that is free; where every mask is held, a worker waits for its own and
    // the owner for the first let go.
    class Held {
    public:
        Held(Masks& masks, unsigned thread);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Mask& operator*() const { return *mask; }
        Mask* operator->() const { return mask; }

    private:
        void Hold(std::size_t at, unsigned thread);

        Masks& masks;
        std::size_t index;
        Mask* mask;
    };

    // For a test: called on a thread other than the owner's as soon as it holds a mask, as if the
    // system kept that thread off its core. Null elsewhere.
    static inline void (*whileHeld)(unsigned thread) = nullptr;

    // `count` masks, each of `width` x `height` bytes, all zero as a batch holds them: the memory
    // comes zeroed from the system, and a hold clears what merges left, so masks of that size
    // are kept. Throws std::bad_alloc without the memory, leaving none. No batch may hold a mask.
    void Make(std::size_t count, int width, int height);
    // None left, their memory given back.
    void Clear() noexcept;
    // How many there are; 0 when none are made.
    std::size_t Count() const { return masks.size(); }
    // How many masks have been made so far, for a warm-up to be seen to have readied them.
    std::size_t Made() const { return made; }
    // Has the system give every mask's pages now, so that the first lines fault none.
    void TouchPages() noexcept;

    // Sets `pixels` to `colour` wherever a mask that no batch holds now is set, and leaves it to
    // the next hold to clear; asks for the others, which batches that start then leave while
    // another is free. Waits only where every mask is held, for the first let go, each time from
    // the next mask on. What it set.
    PixelRect MergeFree(PixelBuffer pixels, std::uint32_t colour) noexcept;
    // Merges every mask, with no batch holding one: for a flush.
    PixelRect MergeAll(PixelBuffer pixels, std::uint32_t colour) noexcept;

private:
    class AnyLetGo;

    // The owner has locked the mask at `index` for the next merge.
    void Taken(std::size_t index) noexcept;
    // Merges the masks taken, and lets go of them.
    PixelRect MergeTaken(PixelBuffer pixels, std::uint32_t colour) noexcept;
    PixelRect Merge(PixelBuffer pixels, std::uint32_t colour) noexcept;
    // One row of the masks taken, from byte `from` to `to`, onto `out`.
    void MergeRow(
        std::uint32_t* out, int y, std::size_t from, std::size_t to, std::uint32_t colour) noexcept;
    void CheckOwner() const;
    void CheckNoneHeld();

    Threading::Meeting& meeting;
    const StepPath path;
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<Mask> masks;
    std::unique_ptr<std::mutex[]> held; // one a mask, locked by its batch or by a merge
    std::unique_ptr<std::atomic<bool>[]> asked; // one a mask: the owner would merge it
    std::size_t made = 0;
    std::vector<std::size_t> merging; // the masks taken for a merge, room for all of them
    std::size_t waitedFor = 0; // where a merge that finds every mask held looks first, next
    std::vector<const std::uint8_t*> mergeRows; // a row of each mask a merge takes, room for all
};

} // namespace platform::Drawing
