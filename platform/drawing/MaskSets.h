#pragma once
// The line batcher's masks, in two sets, and their exchange. A batch draws into a mask of the
// set that is current when it starts, a mask that no other batch holds meanwhile. The owner
// merges the set it left at the last change onto the pixels, once no batch draws into it any
// more, and changes sets again, while the workers draw on into the other. So it never waits: a
// batch has had a whole turn to end since its set was left, and one whose thread was put aside
// meanwhile holds up nothing but its own lines, merged at a later turn. Free of Qt.
//
// Contracts: any thread holds masks; the thread that made the sets alone makes masks, changes
// sets and merges, and it holds none while it does.

#include "platform/drawing/LineRaster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::Drawing {

class MaskSets {
public:
    // A byte a pixel, zero but where a line has set it, and what bounds the pixels set.
    class Mask {
    public:
        MaskBuffer Buffer() const { return { bytes.get(), width, height, width }; }
        // Bounds the pixels that lines drawn into it have set.
        void Marked(PixelRect changed) { dirty = dirty.United(changed); }

    private:
        friend class MaskSets;
        struct Free {
            void operator()(std::uint8_t* memory) const { std::free(memory); }
        };
        std::unique_ptr<std::uint8_t[], Free> bytes;
        int width = 0, height = 0;
        PixelRect dirty;
    };

    // A mask held for one batch, and the set it draws in entered, until the hold goes.
    class Held {
    public:
        Held(MaskSets& sets, unsigned thread);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Mask& operator*() const { return *mask; }
        Mask* operator->() const { return mask; }

    private:
        MaskSets& sets;
        unsigned set;
        std::size_t index;
        Mask* mask;
    };

    // `count` masks a set, each of `width` x `height` bytes, all zero: the memory comes zeroed
    // from the system, and merging leaves a mask clear, so masks of that size are kept. Throws
    // std::bad_alloc without the memory, leaving none. No batch may hold a mask.
    void Make(std::size_t count, int width, int height);
    // None left, their memory given back.
    void Clear() noexcept;
    // Masks a set; 0 when none are made.
    std::size_t Count() const { return sets[0].masks.size(); }
    // How many masks have been made so far, for a warm-up to be seen to have readied them.
    std::size_t Made() const { return made; }
    // Has the system give every mask's pages now, so that the first lines fault none.
    void TouchPages() noexcept;

    // Sets `pixels` to `colour` wherever the masks of the set left at the last change are set,
    // and clears them; then changes sets, so that batches that start from now on draw into the
    // set just merged and the set current until now is left, for the next call. What it set.
    // Never waits: while a batch still draws into the set left, it merges and changes nothing.
    PixelRect MergeLeftAndChange(PixelBuffer pixels, std::uint32_t colour) noexcept;
    // Merges both sets, with no batch holding a mask: for a flush.
    PixelRect MergeAll(PixelBuffer pixels, std::uint32_t colour) noexcept;

private:
    struct Set {
        std::vector<Mask> masks;
        std::unique_ptr<std::mutex[]> held; // one a mask
        std::size_t drawing = 0; // batches holding a mask of it, under `mutex`
    };

    PixelRect Merge(Set& set, PixelBuffer pixels, std::uint32_t colour) noexcept;
    void CheckOwner() const;

    const std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    unsigned current = 0; // where batches that start draw; changed by the owner, under `mutex`
    Set sets[2];
    std::size_t made = 0;
    std::vector<std::uint64_t> mergeRow; // a row of a set's masks or'd, eight bytes a word
};

} // namespace platform::Drawing
