#include "platform/drawing/LineRaster.h"

#include "platform/drawing/LineSteps.h"
#include "platform/drawing/WideArithmetic.h"

#include <algorithm>

namespace platform::Drawing {

// Clipping works on products of a 33-bit length and a 33-bit offset: 128 bits hold them.
using WideArithmetic::CeilDiv;
using WideArithmetic::Quotient;
using WideArithmetic::Wide;

template <class Pixel>
PixelRect RasterLine(Pixels<Pixel> buffer, std::type_identity_t<Pixel> value, int x1, int y1,
    int x2, int y2, StepPath path)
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
    // A line with both end points in the buffer, as most are, steps them all: no division.
    const bool inside = x1 >= 0 && x2 >= 0 && y1 >= 0 && y2 >= 0 && x1 < buffer.width
        && x2 < buffer.width && y1 < buffer.height && y2 < buffer.height;
    if (inside) {
        // firstK and lastK are 0 and lengthA already, and every minor offset is in the buffer.
    } else if (lengthB == 0) {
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

    // minor(k) exactly; minor(lengthA) = lengthB.
    auto minorAt = [&](std::int64_t k) -> std::int64_t {
        if (inside) return k == 0 ? 0 : lengthB;
        if (lengthA == 0) return 0;
        return std::int64_t(Quotient(twoB * k + lengthA - 1, twoA));
    };
    const std::int64_t firstMinor = minorAt(firstK);
    const std::int64_t lastMinor = minorAt(lastK);

    // Pixel (k, m), the minor offset m at step k, is at
    //     (a1 + signA k) along the major axis's stride + (b1 + signB m) along the minor's.
    const std::ptrdiff_t strideA = xMajor ? 1 : buffer.stride;
    const std::ptrdiff_t strideB = xMajor ? buffer.stride : 1;
    LineSteps steps;
    steps.rise = 2 * lengthB;
    steps.run = lengthA > 0 ? 2 * lengthA : 1;
    steps.offset = lengthA > 0 ? lengthA - 1 : 0;
    steps.from = firstK;
    steps.to = lastK;
    steps.firstAtFrom = firstMinor;
    steps.firstAtTo = lastMinor;
    steps.along = signA * strideA;
    steps.across = signB * strideB;
    steps.origin = Wide(a1) * strideA + Wide(b1) * strideB;
    SetSteps(buffer.pixels, value, steps, path);

    const std::int64_t firstX = xMajor ? a1 + signA * firstK : b1 + signB * firstMinor;
    const std::int64_t firstY = xMajor ? b1 + signB * firstMinor : a1 + signA * firstK;
    const std::int64_t lastX = xMajor ? a1 + signA * lastK : b1 + signB * lastMinor;
    const std::int64_t lastY = xMajor ? b1 + signB * lastMinor : a1 + signA * lastK;

    return { int(std::min(firstX, lastX)), int(std::min(firstY, lastY)),
        int(std::max(firstX, lastX) + 1), int(std::max(firstY, lastY) + 1) };
}

template PixelRect RasterLine(PixelBuffer, std::uint32_t, int, int, int, int, StepPath);
template PixelRect RasterLine(MaskBuffer, std::uint8_t, int, int, int, int, StepPath);

} // namespace platform::Drawing
