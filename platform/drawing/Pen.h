#pragma once
// Our graphics layer's pen: a colour and the default width of one pixel, opaque and without
// antialiasing. Nothing else.

#include "platform/drawing/Color.h"

namespace platform::Drawing {

class Pen {
public:
    explicit Pen(Drawing::Color color)
        : color(color)
    {
    }

    Drawing::Color Color() const { return color; }
    int Width() const { return 1; }

private:
    Drawing::Color color;
};

} // namespace platform::Drawing
