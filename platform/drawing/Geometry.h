#pragma once
// Our graphics layer's point and size values, in pixels. Nothing else.

namespace platform::Drawing {

struct Point {
    int X = 0;
    int Y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
    int Width = 0;
    int Height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

} // namespace platform::Drawing
