#pragma once
// The line batcher's hold on a target's pixels: lent by the target, given back to it, and the
// rectangle drawn on them since the target was last told. One target at a time. Free of Qt.
//
// Calls that can wait: none. Contracts: a pixel buffer's stride is at least its width; pixels
// are lent by one target at a time.

#include "platform/drawing/LineRaster.h"
#include "platform/drawing/LineScale.h"
#include "platform/drawing/LineTarget.h"

namespace platform::Drawing {

class TargetLease {
public:
    // Whether it holds the pixels of `target`, which does not want them back. Inline: asked
    // for every line.
    bool Holds(const LineTarget& target) const
    {
        return &target == lender && !target.WantsPixelsBack();
    }
    // Whether it holds any target's pixels, and whose.
    LineTarget* Lender() const { return lender; }
    // Whether the target it holds wants its pixels back.
    bool WantedBack() const { return lender && lender->WantsPixelsBack(); }

    // Borrows the target's pixels, holding none.
    void Borrow(LineTarget& target);
    // Tells the target what was drawn, and gives it its pixels back.
    void GiveBack();

    PixelBuffer Pixels() const { return pixels; }
    LineScale Scale() const { return scale; }
    // Lines have set these pixels, which the target is told of at the next Tell.
    void Drawn(PixelRect changed) { dirty = dirty.United(changed); }
    // Tells the target the pixels drawn since it was last told, if any.
    void Tell();

private:
    LineTarget* lender = nullptr;
    PixelBuffer pixels; // in device pixels
    LineScale scale;
    PixelRect dirty; // set on the pixels and not yet told
};

} // namespace platform::Drawing
