#pragma once
// What a line batcher draws on: pixels, which it sets, and word of what it changed. Free of Qt.

#include "platform/drawing/LineRaster.h"
#include "platform/drawing/LineScale.h"

namespace platform::Drawing {

class LineBatcher;

class LineTarget {
public:
    // The pixels. The batcher asks again after every flush; until then they must stay where
    // they are: a target about to move them, or to go, releases its lines first.
    virtual PixelBuffer Pixels() = 0;
    // The device pixels that make a logical pixel, for pixels kept at a screen's resolution:
    // lines are given in logical pixels and drawn at this scale (ScaledLineRaster.h).
    virtual LineScale Scale() const { return {}; }
    // Every line queued for the target is on its pixels; these changed, in device pixels.
    virtual void Drawn(PixelRect changed) = 0;

    // Puts the lines queued for this target on its pixels now, if a batcher holds any. On the
    // batcher's thread.
    void ReleaseLines();

protected:
    // A target goes only once no batcher holds lines for it.
    ~LineTarget();

private:
    friend class LineBatcher;
    LineBatcher* holder = nullptr; // the batcher that holds lines for it, if any
};

} // namespace platform::Drawing
