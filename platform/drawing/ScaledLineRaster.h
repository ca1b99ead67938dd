#pragma once
// The line rasteriser for an image kept at a screen's resolution: the line between two logical
// pixels, drawn in device pixels at a scale. Free of Qt, like the one-pixel line beside it.

#include "platform/drawing/LineRaster.h"
#include "platform/drawing/LineScale.h"

#include <type_traits>

namespace platform::Drawing {

// Sets every pixel of the line from logical pixel (x1, y1) to (x2, y2) at `scale` that lies in
// the buffer, whose pixels are device pixels, to `value`; returns the rectangle that bounds them
// (empty if none is visible, or if the scale is not supported).
//
// A logical coordinate p lies at device position D(p) = (p + 1/2) s - 1/2, the centre of its
// pixel; the line runs between its end points' positions and is w = max(1, round(s)) device
// pixels wide, a half rounding up; let h = (w - 1) / 2. Its major axis is x when |dx| >= |dy|.
// Along it the line takes the device coordinates from round(A1 - h) to round(A2 - h) + w - 1
// (from round(A1 + h) down to round(A2 + h) - (w - 1) when A2 < A1), every one of these
// roundings breaking a tie downwards, so that a zero-length line is a w x w square and a line
// and its reverse take the same steps. At each step a it takes w pixels across, from
// first = round(B(a) - h), where B(a) is the ideal line's minor coordinate at a (extended past
// the end points); a tie there goes back against the line's minor direction, towards its first
// end point, as the one-pixel line breaks ties (downwards for a line along an axis). So the
// centre of the w pixels is within half a device pixel of the ideal line.
//
// Any 32-bit end points are exact at any supported scale: the line is clipped to the buffer in
// wide integers first, so only visible pixels are stepped. At a scale of exactly 1/1 these are
// the pixels of RasterLine, drawn by its own loop; any other fraction equal to one gives the
// same pixels by the general loop. Every `path` sets the same pixels.
template <class Pixel>
PixelRect RasterScaledLine(Pixels<Pixel> buffer, std::type_identity_t<Pixel> value, LineScale scale,
    int x1, int y1, int x2, int y2, StepPath path = StepPath::Fastest);
extern template PixelRect RasterScaledLine(
    PixelBuffer, std::uint32_t, LineScale, int, int, int, int, StepPath);
extern template PixelRect RasterScaledLine(
    MaskBuffer, std::uint8_t, LineScale, int, int, int, int, StepPath);

} // namespace platform::Drawing
