#pragma once
// A model of which pixels a line covers, asked of one pixel at a time, with none of the
// rasteriser's clipping or stepping: along the major axis (x when |dx| >= |dy|) every step
// from the first end point to the second takes the pixel nearest the ideal line, a tie going
// towards the first end point.

#include <cstdint>

namespace models {

inline bool OnIdealLine(std::int64_t px, std::int64_t py, int x1, int y1, int x2, int y2)
{
    __extension__ typedef __int128 Wide;
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const std::int64_t length = xMajor ? adx : ady; // along the major axis
    const std::int64_t rise = xMajor ? ady : adx;
    // Steps along each axis from the first end point, counted in the line's own direction.
    const std::int64_t alongX = (px - x1) * (dx < 0 ? -1 : 1);
    const std::int64_t alongY = (py - y1) * (dy < 0 ? -1 : 1);
    const std::int64_t step = xMajor ? alongX : alongY;
    const std::int64_t offset = xMajor ? alongY : alongX;
    if (step < 0 || step > length || offset < 0) return false;
    if (length == 0) return offset == 0;
    // offset - 1/2 < step * rise / length <= offset + 1/2
    const Wide ideal = Wide(2) * step * rise;
    return Wide(2) * length * offset - length < ideal
        && ideal <= Wide(2) * length * offset + length;
}

} // namespace models
