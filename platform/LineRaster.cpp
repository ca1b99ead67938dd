#include "platform/LineRaster.h"

#include <algorithm>

namespace platform::Drawing {

namespace {

// Clipping works on products of a 33-bit length and a 33-bit offset: 128 bits hold them.
__extension__ typedef __int128 Wide;

Wide FloorDiv(Wide numerator, Wide denominator) // denominator > 0
{
    Wide quotient = numerator / denominator;
    if (numerator % denominator < 0) --quotient;
    return quotient;
}

Wide CeilDiv(Wide numerator, Wide denominator) // denominator > 0
{
    return -FloorDiv(-numerator, denominator);
}

} // namespace

PixelRect PixelRect::United(PixelRect other) const
{
    if (IsEmpty()) return other;
    if (other.IsEmpty()) return *this;
    return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
        std::max(bottom, other.bottom) };
}

PixelRect RasterLine(PixelBuffer buffer, std::uint32_t argb, int x1, int y1, int x2, int y2)
{
    if (buffer.width <= 0 || buffer.height <= 0) return {};

    // Name the axes major (a) and minor (b). Along the major axis, step k = 0..lengthA lands on
    // a = a1 + signA * k; the minor offset there is
    //     minor(k) = floor((2 k lengthB + lengthA - 1) / (2 lengthA)),
    // the nearest integer to k lengthB / lengthA with ties rounded down, towards the start.
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t a1 = xMajor ? x1 : y1;
    const std::int64_t b1 = xMajor ? y1 : x1;
    const std::int64_t da = xMajor ? dx : dy;
    const std::int64_t db = xMajor ? dy : dx;
    const std::int64_t limitA = xMajor ? buffer.width : buffer.height;
    const std::int64_t limitB = xMajor ? buffer.height : buffer.width;
    const int signA = da < 0 ? -1 : 1;
    const int signB = db < 0 ? -1 : 1;
    const std::int64_t lengthA = da < 0 ? -da : da;
    const std::int64_t lengthB = db < 0 ? -db : db;

    // Steps whose major coordinate lies in the buffer.
    std::int64_t firstK = std::max<std::int64_t>(0, signA > 0 ? -a1 : a1 - (limitA - 1));
    std::int64_t lastK = std::min(lengthA, signA > 0 ? limitA - 1 - a1 : a1);
    // Minor offsets that lie in the buffer.
    const std::int64_t lowestMinor = signB > 0 ? -b1 : b1 - (limitB - 1);
    const std::int64_t highestMinor = signB > 0 ? limitB - 1 - b1 : b1;

    if (lengthB == 0) {
        if (lowestMinor > 0 || highestMinor < 0) return {};
    } else {
        // minor(k) >= lowestMinor  <=>  2 k lengthB >= 2 lengthA lowestMinor - lengthA + 1
        // minor(k) <= highestMinor <=>  2 k lengthB <  2 lengthA (highestMinor + 1) - lengthA + 1
        const Wide twoA = Wide(2) * lengthA;
        const Wide twoB = Wide(2) * lengthB;
        const Wide fromMinor = CeilDiv(twoA * lowestMinor - lengthA + 1, twoB);
        const Wide toMinor = CeilDiv(twoA * (Wide(highestMinor) + 1) - lengthA + 1, twoB) - 1;
        firstK = std::int64_t(std::max<Wide>(firstK, fromMinor));
        lastK = std::int64_t(std::min<Wide>(lastK, toMinor));
    }
    if (firstK > lastK) return {};

    std::int64_t minor = 0;
    std::int64_t error = 0; // numerator of minor(k) modulo 2 lengthA
    const std::int64_t twoA = 2 * lengthA;
    const std::int64_t twoB = 2 * lengthB;
    if (lengthA > 0) {
        const Wide numerator = Wide(twoB) * firstK + lengthA - 1;
        minor = std::int64_t(numerator / twoA);
        error = std::int64_t(numerator % twoA);
    }
    const auto lastMinor
        = lengthA > 0 ? std::int64_t((Wide(twoB) * lastK + lengthA - 1) / twoA) : std::int64_t(0);

    const std::int64_t firstA = a1 + signA * firstK;
    const std::int64_t firstB = b1 + signB * minor;
    const std::int64_t lastA = a1 + signA * lastK;
    const std::int64_t lastB = b1 + signB * lastMinor;
    const std::int64_t firstX = xMajor ? firstA : firstB;
    const std::int64_t firstY = xMajor ? firstB : firstA;
    const std::int64_t lastX = xMajor ? lastA : lastB;
    const std::int64_t lastY = xMajor ? lastB : lastA;

    const std::ptrdiff_t stepA = xMajor ? signA : signA * buffer.stride;
    const std::ptrdiff_t stepB = xMajor ? signB * buffer.stride : signB;
    std::ptrdiff_t offset = std::ptrdiff_t(firstY) * buffer.stride + std::ptrdiff_t(firstX);
    for (std::int64_t steps = lastK - firstK + 1; steps > 0; --steps) {
        buffer.pixels[offset] = argb;
        offset += stepA;
        error += twoB;
        // Branch-free: the minor step is taken on roughly lengthB / lengthA of the steps, too
        // irregular for a branch predictor.
        const std::int64_t carry = -std::int64_t(error >= twoA);
        error -= twoA & carry;
        offset += stepB & carry;
    }

    return { int(std::min(firstX, lastX)), int(std::min(firstY, lastY)),
        int(std::max(firstX, lastX) + 1), int(std::max(firstY, lastY) + 1) };
}

} // namespace platform::Drawing
