#pragma once
// How many masks the line batcher draws into for a target, and what they take: one a thread
// while all of them fit a budget, fewer for a larger target (a screen at a high scale), which
// the threads then share; none, so that every line is drawn on the owner's thread, where there
// is one thread or room for fewer than two masks. Free of Qt.
//
// Calls that can wait: Make, where Masks::Make does (never, with no batch holding a mask).

#include "platform/drawing/Masks.h"

#include <cstddef>

namespace platform::Drawing {

class MaskBudget {
public:
    // All masks together stay within this.
    static constexpr std::size_t kBytes = std::size_t(24) << 20;

    // The masks for a target of `pixels` device pixels, drawn on by so many thread indices.
    static std::size_t Count(unsigned threads, std::size_t pixels);
    // What they take: a byte a pixel each. For a budget of the address space.
    static std::size_t Bytes(unsigned threads, std::size_t pixels)
    {
        return Count(threads, pixels) * pixels;
    }
    // Makes `masks` for pixels of `width` x `height`, drawn on by so many thread indices:
    // whether there are any, none where the count is none or the memory is short.
    static bool Make(Masks& masks, unsigned threads, int width, int height) noexcept;
};

} // namespace platform::Drawing
