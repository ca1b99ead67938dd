/*
 * Sizes a zeroed buffer in device pixels and flattens curves into it. The spline is worked out in
 * logical coordinates, and RasterScaledLine alone applies the scale as it sets the pixels.
 */
#include "platform/drawing/MemorySurface.h"

#include "platform/drawing/DeviceArea.h"
#include "platform/drawing/ScaledLineRaster.h"

#include <algorithm>
#include <cmath>

namespace platform::Drawing {

namespace {

struct Spot {
    double x, y;
};

} // namespace

// The members' declaration order matters: pixels is sized from width and height, so both must be
// initialised before it.
MemorySurface::MemorySurface(Drawing::Size logicalSize, double scale, Drawing::Point inWindow)
    : width(DeviceSize(inWindow, logicalSize, scale).Width)
    , height(DeviceSize(inWindow, logicalSize, scale).Height)
    , scale(LineScale::FromDevicePixelRatio(scale))
    , pixels(std::size_t(width) * std::size_t(height), 0)
{
}

// Each span of the cardinal spline (tension 0.5) is a cubic Bezier curve whose control points lie
// along the chord of its neighbours, taken in sixteen straight steps.
void MemorySurface::DrawCurve(const Pen& pen, std::span<const Point> points)
{
    // Also keeps the clamp below valid, since with no points its upper bound would be -1.
    if (points.size() < 2) return;
    // Indices past either end repeat the end point, so the first and last spans have the
    // neighbours they need.
    const auto at = [&](std::ptrdiff_t i) {
        const auto last = std::ptrdiff_t(points.size()) - 1;
        const Point p = points[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, last))];
        return Spot { double(p.X), double(p.Y) };
    };
    constexpr double kTension = 0.5;
    constexpr int kSteps = 16;
    const PixelBuffer buffer = LendPixels();
    const std::uint32_t argb = pen.Color().ToArgb();
    for (std::ptrdiff_t i = 0; i + 1 < std::ptrdiff_t(points.size()); ++i) {
        const Spot p0 = at(i), p3 = at(i + 1), before = at(i - 1), after = at(i + 2);
        // With just x = 0 and x = 30, before is 0 and after is 30, so p1.x = 0 + 30 * 0.5 / 3 = 5
        // and p2.x = 25.
        const Spot p1 { p0.x + (p3.x - before.x) * kTension / 3,
            p0.y + (p3.y - before.y) * kTension / 3 };
        const Spot p2 { p3.x - (after.x - p0.x) * kTension / 3,
            p3.y - (after.y - p0.y) * kTension / 3 };
        // At t = 0 and t = 1 this gives p0 and p3 exactly, so consecutive spans join without a
        // gap.
        const auto on = [&](double t) {
            const double u = 1 - t;
            return Point { int(std::lround(u * u * u * p0.x + 3 * u * u * t * p1.x
                               + 3 * u * t * t * p2.x + t * t * t * p3.x)),
                int(std::lround(u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y
                    + t * t * t * p3.y)) };
        };
        Point from = on(0);
        for (int step = 1; step <= kSteps; ++step) {
            const Point to = on(double(step) / kSteps);
            RasterScaledLine(buffer, argb, scale, from.X, from.Y, to.X, to.Y);
            from = to;
        }
    }
}

} // namespace platform::Drawing
