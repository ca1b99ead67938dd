#pragma once
// A model of which device pixels a line covers at a screen's scale s = numerator / denominator,
// asked of one pixel at a time, in exact fractions, with none of the rasteriser's clipping or
// stepping:
// - a logical coordinate p lies at device position D(p) = (p + 1/2) s - 1/2;
// - the line is w = max(1, round(s)) device pixels wide, a half rounding up; h = (w - 1) / 2;
// - its major axis is x when |X2 - X1| >= |Y2 - Y1|; A and B name the major and minor axes;
// - along the major axis it takes a from round(A1 - h) to round(A2 - h) + (w - 1), or from
//   round(A1 + h) down to round(A2 + h) - (w - 1) when A2 < A1, a tie rounding down;
// - at each such a, the w pixels from first = round(B(a) - h) on, where
//   B(a) = B1 + (a - A1) (B2 - B1) / (A2 - A1) (B1 when A1 = A2), a tie going against the
//   line's minor direction, towards its first end point (down for a line along an axis).

#include <cstdint>
#include <cstdlib>

namespace models {

// An exact fraction over 128-bit integers, the denominator positive. Nothing reduces it but
// Reduced: a line's values are reduced once, so that what one pixel adds to them stays small.
class Fraction {
public:
    __extension__ typedef __int128 Wide;

    constexpr Fraction(Wide integer = 0)
        : top(integer)
        , bottom(1)
    {
    }
    constexpr Fraction(Wide numerator, Wide denominator)
        : top(denominator < 0 ? -numerator : numerator)
        , bottom(denominator < 0 ? -denominator : denominator)
    {
    }

    Fraction Reduced() const
    {
        Wide a = top < 0 ? -top : top, b = bottom;
        while (b != 0) {
            const Wide rest = a % b;
            a = b;
            b = rest;
        }
        return a == 0 ? Fraction() : Fraction(top / a, bottom / a);
    }

    friend Fraction operator+(Fraction p, Fraction q)
    {
        if (p.bottom == q.bottom) return { p.top + q.top, p.bottom };
        return { p.top * q.bottom + q.top * p.bottom, p.bottom * q.bottom };
    }
    friend Fraction operator-(Fraction p) { return { -p.top, p.bottom }; }
    friend Fraction operator-(Fraction p, Fraction q) { return p + -q; }
    friend Fraction operator*(Fraction p, Fraction q)
    {
        return { p.top * q.top, p.bottom * q.bottom };
    }
    friend Fraction operator/(Fraction p, Fraction q)
    {
        return { p.top * q.bottom, p.bottom * q.top };
    }
    friend bool operator<(Fraction p, Fraction q) { return p.top * q.bottom < q.top * p.bottom; }
    friend bool operator>=(Fraction p, Fraction q) { return !(p < q); }
    friend bool operator==(Fraction p, Fraction q) { return p.top * q.bottom == q.top * p.bottom; }

    Fraction Abs() const { return { top < 0 ? -top : top, bottom }; }
    Wide Floor() const
    {
        const Wide quotient = top / bottom;
        return quotient * bottom > top ? quotient - 1 : quotient;
    }
    Wide RoundingHalfDown() const { return -(-*this + Fraction(1, 2)).Floor(); }
    Wide RoundingHalfUp() const { return (*this + Fraction(1, 2)).Floor(); }

private:
    Wide top, bottom;
};

// One line at one scale; both terms of the scale from 1 to 2^16.
class DeviceLine {
public:
    DeviceLine(int numerator, int denominator, int x1, int y1, int x2, int y2)
    {
        if (numerator < 1 || denominator < 1 || numerator > 1 << 16 || denominator > 1 << 16)
            std::abort();
        const Fraction s(numerator, denominator);
        w = Fraction(2 * numerator + denominator, 2 * denominator).Floor();
        if (w < 1) w = 1;
        h = Fraction(w - 1, 2);
        auto device = [&](int p) {
            return ((Fraction(p) + Fraction(1, 2)) * s - Fraction(1, 2)).Reduced();
        };
        const Fraction X1 = device(x1), Y1 = device(y1), X2 = device(x2), Y2 = device(y2);
        xMajor = (X2 - X1).Abs() >= (Y2 - Y1).Abs();
        A1 = xMajor ? X1 : Y1;
        const Fraction A2 = xMajor ? X2 : Y2;
        B1 = xMajor ? Y1 : X1;
        const Fraction B2 = xMajor ? Y2 : X2;

        if (A2 >= A1) {
            lowestA = (A1 - h).RoundingHalfDown();
            highestA = (A2 - h).RoundingHalfDown() + (w - 1);
        } else {
            highestA = (A1 + h).RoundingHalfDown();
            lowestA = (A2 + h).RoundingHalfDown() - (w - 1);
        }
        alongAxis = A1 == A2;
        if (!alongAxis) slope = ((B2 - B1) / (A2 - A1)).Reduced();
        minorFalls = B2 < B1;
    }

    bool Covers(std::int64_t x, std::int64_t y) const
    {
        const std::int64_t a = xMajor ? x : y;
        const std::int64_t b = xMajor ? y : x;
        if (a < lowestA || a > highestA) return false;
        const Fraction centre = MinorAt(a) - h;
        const Fraction::Wide first
            = minorFalls ? centre.RoundingHalfUp() : centre.RoundingHalfDown();
        return first <= b && b <= first + (w - 1);
    }

    // The line's width in device pixels, and whether x is its major axis.
    int Width() const { return int(w); }
    bool XMajor() const { return xMajor; }
    // The ideal line's minor coordinate at major coordinate a.
    Fraction MinorAt(std::int64_t a) const
    {
        return alongAxis ? B1 : B1 + (Fraction(a) - A1) * slope;
    }

private:
    Fraction::Wide w = 1;
    Fraction h;
    bool xMajor = true;
    Fraction A1, B1, slope;
    Fraction::Wide lowestA = 0, highestA = 0;
    bool alongAxis = true;
    bool minorFalls = false;
};

} // namespace models
