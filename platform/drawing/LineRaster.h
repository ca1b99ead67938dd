#pragma once
// The line rasteriser under Graphics::DrawLine. Free of Qt, so that it can be tested and fuzzed
// on its own and run on worker threads.

#include "platform/drawing/StepPath.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform::Drawing {

// A pixel rectangle; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Inline: the line batcher takes one for every line it draws.
    PixelRect United(PixelRect other) const
    {
        if (IsEmpty()) return other;
        if (other.IsEmpty()) return *this;
        return { left < other.left ? left : other.left, top < other.top ? top : other.top,
            right > other.right ? right : other.right,
            bottom > other.bottom ? bottom : other.bottom };
    }
};

// Pixels row after row; stride counts pixels, not bytes.
template <class Pixel> struct Pixels {
    Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};
// A surface's 32-bit pixels, 0xAARRGGBB.
using PixelBuffer = Pixels<std::uint32_t>;
// One byte a pixel: which pixels a run of lines has set.
using MaskBuffer = Pixels<std::uint8_t>;

// Sets every pixel of the midpoint (Bresenham) line from (x1, y1) to (x2, y2) that lies in the
// buffer to `value`, and returns the rectangle that bounds them (empty if none is visible).
//
// The line steps one pixel at a time along its major axis (x when |dx| >= |dy|) from the first
// end point to the second, both included; at step k the minor coordinate is the one nearest the
// ideal line, a tie going towards the first end point. Any 32-bit end points are exact: the
// line is clipped to the buffer in wide integers first, so only visible pixels are stepped.
// Every `path` sets the same pixels.
template <class Pixel>
PixelRect RasterLine(Pixels<Pixel> buffer, std::type_identity_t<Pixel> value, int x1, int y1,
    int x2, int y2, StepPath path = StepPath::Fastest);
extern template PixelRect RasterLine(PixelBuffer, std::uint32_t, int, int, int, int, StepPath);
extern template PixelRect RasterLine(MaskBuffer, std::uint8_t, int, int, int, int, StepPath);

} // namespace platform::Drawing
