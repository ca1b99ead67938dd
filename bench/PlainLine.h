#pragma once
// The floor programs' line, written as a textbook would have it and sharing nothing with
// segdraw's rasteriser, so that the floor stays where it is whatever segdraw's drawing becomes:
// the midpoint (Bresenham) walk from end point to end point, both included, a store, two adds
// and a compare a step. Before the walk the line is clipped to the area exactly, so that only
// visible pixels are stepped, for any 32-bit end points.
//
// Which pixel a step takes: along the major axis (x where |dx| >= |dy|), step i from the first
// end point takes the minor offset j nearest i * rise / length, a tie going towards the first
// end point: j = floor((2 i rise + length - 1) / (2 length)).

#include <cstddef>
#include <cstdint>

namespace bench {

namespace plain_line {

__extension__ typedef __int128 Wide;

struct Steps {
    std::int64_t first, last; // the visible steps along the major axis, first > last for none
};

// The steps i in [0, length] whose minor offset j(i) lies in [lowest, highest], a range within
// [0, rise], rise > 0. Int holds length * (2 rise + 1).
template <class Int>
Steps StepsWithin(std::int64_t length, std::int64_t rise, std::int64_t lowest, std::int64_t highest)
{
    // j(i) <= J exactly where 2 i rise <= length (2 J + 1).
    auto lastAtMost
        = [&](std::int64_t j) { return std::int64_t(Int(length) * (2 * j + 1) / (2 * rise)); };
    return { lowest == 0 ? 0 : lastAtMost(lowest - 1) + 1,
        highest == rise ? length : lastAtMost(highest) };
}

// The minor offset of step i, and what the walk's error holds there: 2 i rise + length - 1 -
// 2 length j, less 2 length, so that the walk compares it with zero.
template <class Int>
void OffsetAt(std::int64_t i, std::int64_t length, std::int64_t rise, std::int64_t& offset,
    std::int64_t& error)
{
    const Int numerator = Int(2) * i * rise + length - 1;
    offset = std::int64_t(numerator / (2 * length));
    error = std::int64_t(numerator - Int(2) * length * offset) - 2 * length;
}

} // namespace plain_line

// Sets to `ink` the pixels of the line from (x1, y1) to (x2, y2) that lie in the width x height
// area whose rows are `stride` pixels apart.
template <class Pixel>
void DrawPlainLine(Pixel* pixels, int width, int height, std::ptrdiff_t stride, Pixel ink, int x1,
    int y1, int x2, int y2)
{
    using namespace plain_line;
    const bool x1In = x1 >= 0 && x1 < width, x2In = x2 >= 0 && x2 < width;
    const bool y1In = y1 >= 0 && y1 < height, y2In = y2 >= 0 && y2 < height;
    if ((x1 < 0 && x2 < 0) || (x1 >= width && x2 >= width) || (y1 < 0 && y2 < 0)
        || (y1 >= height && y2 >= height))
        return;

    const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    // The line in terms of its axes: a the major one, b the minor one.
    const std::int64_t length = xMajor ? adx : ady, rise = xMajor ? ady : adx;
    const std::int64_t a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    const std::int64_t aSize = xMajor ? width : height, bSize = xMajor ? height : width;
    const int aSign = (xMajor ? dx : dy) < 0 ? -1 : 1, bSign = (xMajor ? dy : dx) < 0 ? -1 : 1;

    std::int64_t first = 0, last = length, offset = 0, error = length - 1 - 2 * length;
    if (!(x1In && x2In && y1In && y2In)) {
        // The steps whose major coordinate a1 + aSign i lies in [0, aSize).
        first = aSign > 0 ? -a1 : a1 - (aSize - 1);
        last = aSign > 0 ? aSize - 1 - a1 : a1;
        first = first < 0 ? 0 : first;
        last = last > length ? length : last;
        // The offsets whose minor coordinate b1 + bSign j lies in [0, bSize), within [0, rise].
        std::int64_t lowest = bSign > 0 ? -b1 : b1 - (bSize - 1);
        std::int64_t highest = bSign > 0 ? bSize - 1 - b1 : b1;
        lowest = lowest < 0 ? 0 : lowest;
        highest = highest > rise ? rise : highest;
        if (lowest > highest) return;
        if (rise > 0) {
            // In 64 bits wherever length (2 rise + 1) fits, as it does for any line near the area.
            const bool narrow = length < (std::int64_t(1) << 30);
            const Steps within = narrow ? StepsWithin<std::int64_t>(length, rise, lowest, highest)
                                        : StepsWithin<Wide>(length, rise, lowest, highest);
            first = within.first > first ? within.first : first;
            last = within.last < last ? within.last : last;
        }
        if (first > last) return;
        if (length > 0) {
            if (length < (std::int64_t(1) << 30))
                OffsetAt<std::int64_t>(first, length, rise, offset, error);
            else
                OffsetAt<Wide>(first, length, rise, offset, error);
        }
    }

    const std::ptrdiff_t aStep = xMajor ? aSign : aSign * stride;
    const std::ptrdiff_t bStep = xMajor ? bSign * stride : bSign;
    const std::int64_t a = a1 + aSign * first, b = b1 + bSign * offset;
    std::ptrdiff_t at = xMajor ? b * stride + a : a * stride + b;
    const std::int64_t twoRise = 2 * rise, twoLength = 2 * length;
    for (std::int64_t steps = last - first; steps >= 0; --steps) {
        pixels[at] = ink;
        at += aStep;
        error += twoRise;
        if (error >= 0) {
            error -= twoLength;
            at += bStep;
        }
    }
}

} // namespace bench
