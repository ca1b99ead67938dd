#include "platform/drawing/LineRaster.h"

#include "platform/drawing/WideArithmetic.h"

#include <algorithm>
#include <utility>

namespace platform::Drawing {

// Clipping works on products of a 33-bit length and a 33-bit offset: 128 bits hold them.
using WideArithmetic::CeilDiv;
using WideArithmetic::Quotient;
using WideArithmetic::Wide;

template <class Pixel>
PixelRect RasterLine(
    Pixels<Pixel> buffer, std::type_identity_t<Pixel> value, int x1, int y1, int x2, int y2)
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

    const Wide twoA = Wide(2) * lengthA;
    const Wide twoB = Wide(2) * lengthB;
    if (lengthB == 0) {
        if (lowestMinor > 0 || highestMinor < 0) return {};
    } else {
        // minor(k) >= lowestMinor  <=>  2 k lengthB >= 2 lengthA lowestMinor - lengthA + 1
        // minor(k) <= highestMinor <=>  2 k lengthB <  2 lengthA (highestMinor + 1) - lengthA + 1
        const Wide fromMinor = CeilDiv(twoA * lowestMinor - lengthA + 1, twoB);
        const Wide toMinor = CeilDiv(twoA * (Wide(highestMinor) + 1) - lengthA + 1, twoB) - 1;
        firstK = std::int64_t(std::max<Wide>(firstK, fromMinor));
        lastK = std::int64_t(std::min<Wide>(lastK, toMinor));
    }
    if (firstK > lastK) return {};

    // minor(k) exactly, and its remainder: the numerator modulo 2 lengthA.
    auto minorAt = [&](std::int64_t k) -> std::pair<std::int64_t, Wide> {
        if (lengthA == 0) return { 0, 0 };
        const Wide numerator = twoB * k + lengthA - 1;
        const Wide minor = Quotient(numerator, twoA);
        return { std::int64_t(minor), numerator - minor * twoA };
    };

    const std::ptrdiff_t stepA = xMajor ? signA : signA * buffer.stride;
    const std::ptrdiff_t stepB = xMajor ? signB * buffer.stride : signB;
    auto offsetAt = [&](std::int64_t k, std::int64_t minor) {
        const std::int64_t a = a1 + signA * k;
        const std::int64_t b = b1 + signB * minor;
        return std::ptrdiff_t(xMajor ? b : a) * buffer.stride + std::ptrdiff_t(xMajor ? a : b);
    };

    // Steps go in spans, each seeded exactly; within a span the minor offset is a fixed-point
    // sum, so that no step waits for the one before it. Start and slope are rounded up, and by
    // less than one unit of 2^-kFraction each, so after t < kSpan steps the sum exceeds the exact
    // value by less than kSpan * 2^-kFraction <= 1 / (2 lengthA), the least distance from an
    // exact value below an integer up to that integer: the integer part is exact.
    constexpr int kFraction = 44;
    constexpr std::int64_t kSpan = 1024; // kSpan * 2^33 <= 2^kFraction, with 2 lengthA < 2^33
    const Wide unit = Wide(1) << kFraction;
    const auto slope = lengthA > 0 ? std::uint64_t(Quotient(twoB * unit + twoA - 1, twoA)) : 0;
    for (std::int64_t k = firstK; k <= lastK; k += kSpan) {
        const auto [minor, remainder] = minorAt(k);
        const std::ptrdiff_t base = offsetAt(k, minor);
        std::uint64_t position
            = lengthA > 0 ? std::uint64_t(Quotient(remainder * unit + twoA - 1, twoA)) : 0;
        const std::int64_t steps = std::min(kSpan, lastK - k + 1);
        for (std::int64_t t = 0; t < steps; ++t) {
            buffer.pixels[base + t * stepA + std::ptrdiff_t(position >> kFraction) * stepB] = value;
            position += slope;
        }
    }

    const std::int64_t firstMinor = minorAt(firstK).first;
    const std::int64_t lastMinor = minorAt(lastK).first;
    const std::int64_t firstX = xMajor ? a1 + signA * firstK : b1 + signB * firstMinor;
    const std::int64_t firstY = xMajor ? b1 + signB * firstMinor : a1 + signA * firstK;
    const std::int64_t lastX = xMajor ? a1 + signA * lastK : b1 + signB * lastMinor;
    const std::int64_t lastY = xMajor ? b1 + signB * lastMinor : a1 + signA * lastK;

    return { int(std::min(firstX, lastX)), int(std::min(firstY, lastY)),
        int(std::max(firstX, lastX) + 1), int(std::max(firstY, lastY) + 1) };
}

template PixelRect RasterLine(PixelBuffer, std::uint32_t, int, int, int, int);
template PixelRect RasterLine(MaskBuffer, std::uint8_t, int, int, int, int);

} // namespace platform::Drawing
