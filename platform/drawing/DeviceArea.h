#pragma once
// The device pixels a drawing area takes on a screen of a device pixel ratio, as Qt lays a
// widget into its window's image there: each edge of the widget goes to the device pixel that
// its logical position in the window, times the ratio, rounds to (a half rounding up). So at a
// fractional ratio the count depends on where the area lies in its window as well as on its
// size: at 1.25, 10 logical pixels from x = 1 take 13 device pixels, from x = 2 they take 12.
// The area's image is that size, its first pixel on the device pixel of its top-left edge, so
// that the window shows every pixel of it and nothing beside it. Free of Qt.

#include "platform/drawing/Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::Drawing {

// The device pixel on which a widget's edge at logical position `at` in its window lies.
inline int DeviceEdge(int at, double ratio)
{
    return int(std::floor(double(at) * ratio + 0.5));
}

// The device pixels of an area of `size` logical pixels whose top-left lies at `at` in its
// window.
inline Size DeviceSize(Point at, Size size, double ratio)
{
    const auto length = [ratio](int from, int logical) {
        return DeviceEdge(from + std::max(0, logical), ratio) - DeviceEdge(from, ratio);
    };
    return { length(at.X, size.Width), length(at.Y, size.Height) };
}

} // namespace platform::Drawing
