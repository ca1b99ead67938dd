#pragma once
// What a line batcher draws on: pixels, which it sets, and word of what it changed. Free of Qt.
//
// The target lends its pixels to the batcher, which gives them back when it is done with them:
// when the drawing context ends, or before it draws on another target. While they are lent they
// stay where they are, whatever the target is asked meanwhile. A target asked for a new size or
// scale (by its window, in a turn of the message loop) only notes it, and the batcher meets it on
// its own side, at its next line or turn: it puts the lines queued so far on the old pixels,
// gives them back, and asks again. So nothing that happens to a target calls into the batcher.

#include "platform/drawing/LineRaster.h"
#include "platform/drawing/LineScale.h"

namespace platform::Drawing {

class LineTarget {
public:
    // The pixels, in device pixels, lent until GiveBackPixels.
    virtual PixelBuffer LendPixels() = 0;
    // The device pixels that make a logical pixel, for pixels kept at a screen's resolution:
    // lines are given in logical pixels and drawn at this scale (ScaledLineRaster.h).
    virtual LineScale Scale() const { return {}; }
    // Lines have changed these device pixels, which may be shown now.
    virtual void Drawn(PixelRect changed) = 0;
    // The pixels lent are the target's again: it may move them now, to the size or scale it was
    // asked for meanwhile.
    virtual void GiveBackPixels() = 0;

    // Whether the target was asked for other pixels while it had lent them. Inline: the batcher
    // asks for every line it is given.
    bool WantsPixelsBack() const { return wantsPixelsBack; }

protected:
    ~LineTarget() = default;
    // Set by the target, on its own side; the batcher never sets it.
    void WantPixelsBack(bool wanted) { wantsPixelsBack = wanted; }

private:
    bool wantsPixelsBack = false;
};

} // namespace platform::Drawing
