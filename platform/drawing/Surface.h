#pragma once
// What a drawing context draws on: pixels, into which the line batcher rasterises lines, and
// curves, which the surface strokes itself. Free of Qt.

#include "platform/drawing/Geometry.h"
#include "platform/drawing/LineTarget.h"
#include "platform/drawing/Pen.h"

#include <span>

namespace platform::Drawing {

class Surface : public LineTarget {
public:
    // A smooth curve (cardinal spline, tension 0.5) through two or more points, over whatever
    // is on the pixels.
    virtual void DrawCurve(const Pen& pen, std::span<const Point> points) = 0;

protected:
    ~Surface() = default;
};

} // namespace platform::Drawing
