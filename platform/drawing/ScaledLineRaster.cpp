#include "platform/drawing/ScaledLineRaster.h"

#include "platform/contracts/Contract.h"
#include "platform/drawing/LineSteps.h"
#include "platform/drawing/WideArithmetic.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace platform::Drawing {

namespace {

using WideArithmetic::CeilDiv;
using WideArithmetic::FloorDiv;
using WideArithmetic::Quotient;
using WideArithmetic::Wide;

// Sets the pixels of one step across a line: `count` of them from `index` on, `step` apart.
template <class Pixel> struct SetPixelsAcross {
    Pixel* pixels;
    Pixel value;

    void operator()(std::ptrdiff_t index, std::ptrdiff_t step, std::int64_t count) const
    {
        for (std::int64_t i = 0; i < count; ++i)
            pixels[index + i * step] = value;
    }
};

// One scaled line on a buffer of `width` x `height` device pixels, clipped to it. Positions are
// counted in the line's own directions, k = signA * a along the major axis and c = signB * b
// across it, so that both grow from the first end point to the second. Then the first pixel
// across at step k is
//     first(k) = floor((lengthB k + offset) / lengthA),
// an integer line whose offset holds the scale and the end points; the line takes the w pixels
// first(k) .. first(k) + w - 1 there.
class ScaledLine {
public:
    ScaledLine(int width, int height, std::ptrdiff_t stride, LineScale scale, int x1, int y1,
        int x2, int y2)
    {
        const std::int64_t n = scale.numerator;
        const std::int64_t d = scale.denominator;
        w = scale.LineWidth();
        // Device positions in units of 1 / 2d: D(p) = ((2p + 1) n - d) / 2d, below 2^49.
        const std::int64_t twoD = 2 * d;
        auto device = [&](int p) { return (2 * std::int64_t(p) + 1) * n - d; };
        const std::int64_t halfWidth = (w - 1) * d; // h, in the same units
        // floor(v / 2d): a shift where d is a power of two, as at every usual scale (5/4, 3/2,
        // 2, 3). A short line's divisions take much of its time.
        const int twoDShift
            = std::has_single_bit(std::uint64_t(twoD)) ? std::countr_zero(std::uint64_t(twoD)) : -1;
        auto overTwoD = [&](Wide v) { return twoDShift >= 0 ? v >> twoDShift : FloorDiv(v, twoD); };

        const std::int64_t dx = std::int64_t(x2) - x1;
        const std::int64_t dy = std::int64_t(y2) - y1;
        xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
        const std::int64_t da = xMajor ? dx : dy;
        const std::int64_t db = xMajor ? dy : dx;
        const std::int64_t a1 = device(xMajor ? x1 : y1);
        const std::int64_t a2 = device(xMajor ? x2 : y2);
        const std::int64_t b1 = device(xMajor ? y1 : x1);
        signA = da < 0 ? -1 : 1;
        signB = db < 0 ? -1 : 1;
        // A zero-length line has lengthB = 0 too: one length for the division serves.
        lengthA = std::max<std::int64_t>(1, da < 0 ? -da : da);
        lengthB = db < 0 ? -db : db;
        majorStride = xMajor ? 1 : stride;
        minorStride = xMajor ? stride : 1;
        const std::int64_t limitA = xMajor ? width : height;
        const std::int64_t limitB = xMajor ? height : width;
        lowestAcross = signB > 0 ? 0 : -(limitB - 1);
        highestAcross = signB > 0 ? limitB - 1 : 0;

        // The steps along the major axis, from round(A1 -+ h) to round(A2 -+ h) +- (w - 1), each
        // rounding breaking a tie down: round(v) = ceil(v - 1/2).
        if (signA > 0) {
            firstStep = -std::int64_t(overTwoD(halfWidth + d - a1));
            lastStep = -std::int64_t(overTwoD(halfWidth + d - a2)) + (w - 1);
        } else {
            firstStep = std::int64_t(overTwoD(d - halfWidth - a1));
            lastStep = std::int64_t(overTwoD(d - halfWidth - a2)) + (w - 1);
        }
        firstStep = std::max<std::int64_t>(firstStep, signA > 0 ? 0 : -(limitA - 1));
        lastStep = std::min<std::int64_t>(lastStep, signA > 0 ? limitA - 1 : 0);
        if (firstStep > lastStep) return;

        // first(k) = round(B'(k) - h), a tie down, is ceil(B'(k) - h - 1/2), where
        //     B'(k) - h - 1/2 = (signB b1 - d w) / 2d + (k - signA a1 / 2d) lengthB / lengthA.
        // Over the common denominator 2d lengthA, ceil turns to floor by adding 2d lengthA - 1,
        // and the part of the numerator that does not grow with k divides by 2d on its own.
        const Wide start = Wide(signB * b1 - d * w) * lengthA - Wide(signA * a1) * lengthB
            + Wide(twoD) * lengthA - 1;
        offset = overTwoD(start);

        // The steps where the w pixels across meet the buffer, and where all of them lie in it:
        // first(k) from lowestAcross - (w - 1), or lowestAcross, up to highestAcross, or
        // highestAcross - (w - 1).
        if (lengthB == 0) {
            const Wide first = FloorDiv(offset, lengthA);
            if (first > highestAcross || first + (w - 1) < lowestAcross) lastStep = firstStep - 1;
            const bool whole = first >= lowestAcross && first + (w - 1) <= highestAcross;
            firstWhole = whole ? firstStep : lastStep + 1;
            lastWhole = whole ? lastStep : firstStep - 1;
            acrossAtFirst = acrossAtLast = std::int64_t(first);
            return;
        }
        // first(k) never falls as k grows: a line whose ends lie in the buffer across lies in it
        // all along, as most lines do.
        acrossAtFirst = First(firstStep);
        acrossAtLast = First(lastStep);
        if (acrossAtFirst >= lowestAcross && acrossAtLast + (w - 1) <= highestAcross) {
            firstWhole = firstStep;
            lastWhole = lastStep;
        } else {
            // These bounds can lie far beyond 64 bits; held to the steps in the buffer, they fit.
            const Wide meetsFrom = StepWhereFirstReaches(lowestAcross - (w - 1));
            const Wide meetsTo = StepWhereFirstReaches(highestAcross + 1) - 1;
            const Wide wholeFrom = StepWhereFirstReaches(lowestAcross);
            const Wide wholeTo = StepWhereFirstReaches(highestAcross - (w - 1) + 1) - 1;
            auto from = [&](Wide step) {
                return std::int64_t(std::clamp<Wide>(step, firstStep, lastStep + 1));
            };
            auto to = [&](Wide step) {
                return std::int64_t(std::clamp<Wide>(step, firstStep - 1, lastStep));
            };
            const std::int64_t firstMeeting = from(meetsFrom), lastMeeting = to(meetsTo);
            firstWhole = from(wholeFrom);
            lastWhole = to(wholeTo);
            firstStep = firstMeeting;
            lastStep = lastMeeting;
            if (firstStep > lastStep) return;
            acrossAtFirst = First(firstStep);
            acrossAtLast = First(lastStep);
        }
    }

    bool IsEmpty() const { return firstStep > lastStep; }

    // Sets every visible step's pixels across: those whose pixels across all lie in the buffer
    // by the line rasterisers' shared loops, the others one at a time.
    template <class Pixel> void Step(Pixel* pixels, Pixel value, StepPath path) const
    {
        const SetPixelsAcross<Pixel> plot { pixels, value };
        if (firstWhole > lastWhole) {
            StepClamped(firstStep, lastStep, plot);
            return;
        }
        StepClamped(firstStep, firstWhole - 1, plot);
        LineSteps steps;
        steps.rise = lengthB;
        steps.run = lengthA;
        steps.offset = offset;
        steps.from = firstWhole;
        steps.to = lastWhole;
        steps.firstAtFrom = firstWhole == firstStep ? acrossAtFirst : First(firstWhole);
        steps.firstAtTo = lastWhole == lastStep ? acrossAtLast : First(lastWhole);
        steps.width = w;
        steps.along = signA * majorStride;
        steps.across = signB * minorStride;
        SetSteps(pixels, value, steps, path);
        StepClamped(lastWhole + 1, lastStep, plot);
    }

    PixelRect Bounds() const
    {
        const std::int64_t lowest = std::max(acrossAtFirst, lowestAcross);
        const std::int64_t highest = std::min(acrossAtLast + (w - 1), highestAcross);
        const std::int64_t fromA = signA > 0 ? firstStep : -lastStep;
        const std::int64_t toA = signA > 0 ? lastStep : -firstStep;
        const std::int64_t fromB = signB > 0 ? lowest : -highest;
        const std::int64_t toB = signB > 0 ? highest : -lowest;
        return xMajor ? PixelRect { int(fromA), int(fromB), int(toA + 1), int(toB + 1) }
                      : PixelRect { int(fromB), int(fromA), int(toB + 1), int(toA + 1) };
    }

private:
    // The least step k where first(k) >= across; lengthB > 0.
    Wide StepWhereFirstReaches(std::int64_t across) const
    {
        return CeilDiv(Wide(across) * lengthA - offset, lengthB);
    }

    std::int64_t First(std::int64_t k) const
    {
        return std::int64_t(FloorDiv(Wide(lengthB) * k + offset, lengthA));
    }

    // Steps go in spans, each seeded exactly; within a span first(k) is a fixed-point sum, as in
    // RasterLine: start and slope are rounded up by less than 2^-kFraction each, so after
    // t < kSpan steps the sum exceeds the exact value by less than 2^-34 < 1 / lengthA, the
    // least distance from an exact value below an integer up to it: the integer part is exact.
    // Hands each span to body(k, seed, position, steps): there first(k + t) is
    // seed + ((position + t slope) >> kFraction) for t < steps.
    static constexpr int kFraction = 44;
    static constexpr std::int64_t kSpan = 1024;

    std::uint64_t Slope() const
    {
        return std::uint64_t(Quotient((Wide(lengthB) << kFraction) + lengthA - 1, lengthA));
    }

    template <class Body>
    void ForEachSpan(std::int64_t from, std::int64_t to, const Body& body) const
    {
        for (std::int64_t k = from; k <= to; k += kSpan) {
            const Wide numerator = Wide(lengthB) * k + offset;
            const auto seed = std::int64_t(FloorDiv(numerator, lengthA));
            const Wide remainder = numerator - Wide(seed) * lengthA;
            const auto position
                = std::uint64_t(Quotient((remainder << kFraction) + lengthA - 1, lengthA));
            body(k, seed, position, std::min(kSpan, to - k + 1));
        }
    }

    // Steps where some of the w pixels across lie outside the buffer: those of a line that
    // crosses an edge along its length, and no more than w of them where it ends at one.
    template <class Plot>
    void StepClamped(std::int64_t from, std::int64_t to, const Plot& plot) const
    {
        if (from > to) return;
        const std::uint64_t slope = Slope();
        const std::ptrdiff_t stepA = signA * majorStride;
        ForEachSpan(from, to,
            [&](std::int64_t k, std::int64_t seed, std::uint64_t position, std::int64_t steps) {
                const std::ptrdiff_t majorIndex = std::ptrdiff_t(signA * k) * majorStride;
                for (std::int64_t t = 0; t < steps; ++t) {
                    const std::int64_t first = seed + std::int64_t(position >> kFraction);
                    const std::int64_t lowest = std::max(first, lowestAcross);
                    const std::int64_t highest = std::min(first + (w - 1), highestAcross);
                    const std::int64_t lowestB = signB > 0 ? lowest : -highest;
                    plot(majorIndex + t * stepA + std::ptrdiff_t(lowestB) * minorStride,
                        minorStride, highest - lowest + 1);
                    position += slope;
                }
            });
    }

    std::int64_t w = 1;
    bool xMajor = true;
    int signA = 1, signB = 1;
    std::int64_t lengthA = 1, lengthB = 0;
    std::ptrdiff_t majorStride = 1, minorStride = 1;
    std::int64_t lowestAcross = 0, highestAcross = 0;
    Wide offset = 0;
    std::int64_t firstStep = 0, lastStep = -1;
    std::int64_t firstWhole = 0, lastWhole = -1;
    std::int64_t acrossAtFirst = 0, acrossAtLast = 0; // first(firstStep), first(lastStep)
};

} // namespace

template <class Pixel>
PixelRect RasterScaledLine(Pixels<Pixel> buffer, std::type_identity_t<Pixel> value, LineScale scale,
    int x1, int y1, int x2, int y2, StepPath path)
{
    SEGDRAW_CONTRACT(scale.IsSupported(), "a line's scale has terms from 1 to LineScale::kMaxTerm");
    if (!scale.IsSupported() || buffer.width <= 0 || buffer.height <= 0) return {};
    // The one-pixel line's own loop: the lines of a screen at scale one cost what they did.
    if (scale.numerator == 1 && scale.denominator == 1)
        return RasterLine(buffer, value, x1, y1, x2, y2, path);

    const ScaledLine line(buffer.width, buffer.height, buffer.stride, scale, x1, y1, x2, y2);
    if (line.IsEmpty()) return {};
    line.Step(buffer.pixels, value, path);
    return line.Bounds();
}

template PixelRect RasterScaledLine(
    PixelBuffer, std::uint32_t, LineScale, int, int, int, int, StepPath);
template PixelRect RasterScaledLine(
    MaskBuffer, std::uint8_t, LineScale, int, int, int, int, StepPath);

} // namespace platform::Drawing
