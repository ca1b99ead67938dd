#pragma once
// A drawing area in memory: pixels of its own, at a scale, which the drawing draws on as it draws
// on a window's drawing area, with no window and nothing shown. For a picture of a press where no
// desktop is, and for tests that see every thread of a press. Free of Qt.
//
// What it has:
// - Pixels of the area's size in device pixels, as a window's drawing area keeps them on a screen
//   of that scale, where it lies in its window (DeviceArea.h); transparent (0) where nothing was
//   drawn, else 0xAARRGGBB. Lines are drawn at the scale (ScaledLineRaster.h).
// - Curves through two points or more, as the spline flattened into lines of that rasteriser:
//   close to a window's curve, which Qt strokes, not the same pixels. The load-and-draw
//   operation draws no such curve.
// Nothing else: it never moves its pixels, so it never wants them back.

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform::Drawing {

class MemorySurface final : public Surface {
public:
    // `scale`: device pixels a logical pixel, as a screen's device pixel ratio. `inWindow`: where
    // the area's top-left lies in the window it stands for, which decides how its edges round at
    // a fractional scale.
    MemorySurface(Drawing::Size logicalSize, double scale, Drawing::Point inWindow = {});

    int Width() const { return width; }
    int Height() const { return height; }
    // Row after row, Width() pixels each.
    std::span<const std::uint32_t> Pixels() const { return pixels; }

    PixelBuffer LendPixels() override { return { pixels.data(), width, height, width }; }
    LineScale Scale() const override { return scale; }
    void Drawn(PixelRect) override { }
    void GiveBackPixels() override { }
    void DrawCurve(const Pen& pen, std::span<const Point> points) override;

private:
    int width;
    int height;
    LineScale scale;
    std::vector<std::uint32_t> pixels;
};

} // namespace platform::Drawing
