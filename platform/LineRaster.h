#pragma once
// The line rasteriser under Graphics::DrawLine, free of the toolkit so that it can be tested
// and fuzzed on its own.

#include <cstddef>
#include <cstdint>

namespace platform::Drawing {

// A pixel rectangle; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    PixelRect United(PixelRect other) const;
};

// 32-bit pixels, row after row; stride counts pixels, not bytes.
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// Sets every pixel of the midpoint (Bresenham) line from (x1, y1) to (x2, y2) that lies in the
// buffer to `argb`, and returns the rectangle that bounds them (empty if none is visible).
//
// The line steps one pixel at a time along its major axis (x when |dx| >= |dy|) from the first
// end point to the second, both included; at step k the minor coordinate is the one nearest the
// ideal line, a tie going towards the first end point. Any 32-bit end points are exact: the
// line is clipped to the buffer in wide integers first, so only visible pixels are stepped.
PixelRect RasterLine(PixelBuffer buffer, std::uint32_t argb, int x1, int y1, int x2, int y2);

} // namespace platform::Drawing
