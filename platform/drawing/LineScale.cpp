#include "platform/drawing/LineScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform::Drawing {

LineScale LineScale::FromDevicePixelRatio(double ratio)
{
    constexpr int kMaxDenominator = 1024;
    if (std::isnan(ratio)) return {};
    ratio = std::clamp(ratio, 1.0 / 8, 16.0);
    // A search over every denominator: simple, and a scale changes seldom. Each candidate's
    // value is the double nearest it, so an exact ratio is met with an error of zero, first in
    // lowest terms.
    LineScale nearest;
    double nearestError = std::numeric_limits<double>::infinity();
    for (int denominator = 1; denominator <= kMaxDenominator && nearestError > 0; ++denominator) {
        const int numerator = std::max(1, int(std::lround(ratio * denominator)));
        const double error = std::abs(ratio - double(numerator) / denominator);
        if (error < nearestError) {
            nearest = { numerator, denominator };
            nearestError = error;
        }
    }
    return nearest;
}

int LineScale::LineWidth() const
{
    // round(n / d), a half up, is floor((2n + d) / 2d).
    const std::int64_t rounded
        = (2 * std::int64_t(numerator) + denominator) / (2 * std::int64_t(denominator));
    return int(std::max<std::int64_t>(1, rounded));
}

} // namespace platform::Drawing
