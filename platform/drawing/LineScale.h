#pragma once
// The scale at which lines are rasterised: device pixels per logical pixel, a screen's device
// pixel ratio held as a fraction so that the rasteriser stays exact in integers. Free of Qt.
// Nothing else.

namespace platform::Drawing {

struct LineScale {
    // Both from 1 to kMaxTerm; larger terms could overflow the rasteriser's 128-bit clipping.
    // A fraction need not be in lowest terms: 2/2 is a scale of one.
    int numerator = 1;
    int denominator = 1;

    static constexpr int kMaxTerm = 1 << 16;

    // The fraction nearest the ratio among those with a denominator from 1 to 1024 (the
    // smallest denominator of those as near), after the ratio is clamped to [1/8, 16]; a ratio
    // that is not a number is a scale of one. So it is exact for every ratio a desktop sets, from
    // a scale or from a dpi over 96: 1.25 is 5/4, 128 dpi is 4/3, 110 dpi is 55/48.
    static LineScale FromDevicePixelRatio(double ratio);

    // How many device pixels wide a line is: the scale rounded, a half up, and at least one.
    int LineWidth() const;

    bool IsSupported() const
    {
        return numerator >= 1 && denominator >= 1 && numerator <= kMaxTerm
            && denominator <= kMaxTerm;
    }

    friend constexpr bool operator==(LineScale, LineScale) = default;
};

} // namespace platform::Drawing
