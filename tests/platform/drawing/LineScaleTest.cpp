// A screen's device pixel ratio as the fraction lines are drawn at, and the width it gives them.
#include "platform/drawing/LineScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Drawing::LineScale;

TEST(LineScale, DevicePixelRatiosBecomeTheNearestSmallFraction)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        double ratio;
        LineScale scale;
    } cases[] = {
        // The scales desktops offer, and dpi settings over 96 (Xft.dpi 120, 128, 110, 144, 168).
        { 1.0, { 1, 1 } },
        { 1.25, { 5, 4 } },
        { 1.5, { 3, 2 } },
        { 1.75, { 7, 4 } },
        { 2.0, { 2, 1 } },
        { 2.5, { 5, 2 } },
        { 3.0, { 3, 1 } },
        { 120.0 / 96, { 5, 4 } },
        { 128.0 / 96, { 4, 3 } },
        { 110.0 / 96, { 55, 48 } },
        { 144.0 / 96, { 3, 2 } },
        { 168.0 / 96, { 7, 4 } },
        { 0.5, { 1, 2 } },
        { 1 + 1.0 / 1024, { 1025, 1024 } },
        // Not a fraction of a small denominator: the nearest one there is.
        { 3.14159265358979, { 355, 113 } },
        { 1 + 1e-9, { 1, 1 } },
        { 2 - 1e-9, { 2, 1 } },
        // Out of range, or not a number.
        { 1.0 / 8, { 1, 8 } },
        { 0.01, { 1, 8 } },
        { 0.0, { 1, 8 } },
        { -2.0, { 1, 8 } },
        { -kInfinity, { 1, 8 } },
        { 16.0, { 16, 1 } },
        { 1e9, { 16, 1 } },
        { kInfinity, { 16, 1 } },
        { std::nan(""), { 1, 1 } },
    };
    for (const auto& c : cases) {
        const LineScale scale = LineScale::FromDevicePixelRatio(c.ratio);
        EXPECT_EQ(scale.numerator, c.scale.numerator) << "ratio " << c.ratio;
        EXPECT_EQ(scale.denominator, c.scale.denominator) << "ratio " << c.ratio;
    }
}

TEST(LineScale, LineWidthIsTheScaleRoundedHalfUpAndAtLeastOne)
{
    const struct {
        LineScale scale;
        int width;
    } cases[] = {
        { { 1, 1 }, 1 },
        { { 5, 4 }, 1 },
        { { 4, 3 }, 1 },
        { { 11, 8 }, 1 },
        { { 3, 2 }, 2 },
        { { 5, 3 }, 2 },
        { { 7, 4 }, 2 },
        { { 2, 1 }, 2 },
        { { 5, 2 }, 3 },
        { { 3, 1 }, 3 },
        { { 7, 2 }, 4 },
        { { 16, 1 }, 16 },
        { { 2, 2 }, 1 },
        { { 1, 2 }, 1 },
        { { 1, 8 }, 1 },
        { { LineScale::kMaxTerm, 1 }, LineScale::kMaxTerm },
        { { 1, LineScale::kMaxTerm }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scale.LineWidth(), c.width)
            << "scale " << c.scale.numerator << "/" << c.scale.denominator;
}

} // namespace
