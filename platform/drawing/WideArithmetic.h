#pragma once
// The rasterisers' clipping arithmetic: products of lengths and offsets too wide for 64 bits,
// which 128-bit integers hold. For the rasterisers' sources alone.
//
// The operands of a line that lies near its buffer fit 64 bits, where the processor divides in
// one instruction: a 128-bit division is a call, several times as long, and a line takes a dozen.

#include <cstdint>

namespace platform::Drawing::WideArithmetic {

__extension__ typedef __int128 Wide;

inline bool FitsIn64(Wide value)
{
    return value == Wide(std::int64_t(value));
}

inline Wide FloorDiv(Wide numerator, Wide denominator) // denominator > 0
{
    if (FitsIn64(numerator) && FitsIn64(denominator)) {
        const auto n = std::int64_t(numerator), d = std::int64_t(denominator);
        return n / d - (n % d < 0 ? 1 : 0);
    }
    Wide quotient = numerator / denominator;
    if (numerator % denominator < 0) --quotient;
    return quotient;
}

inline Wide CeilDiv(Wide numerator, Wide denominator) // denominator > 0
{
    return -FloorDiv(-numerator, denominator);
}

inline Wide Quotient(Wide numerator, Wide denominator) // numerator >= 0, denominator > 0
{
    constexpr Wide kUnsigned64 = Wide(1) << 64;
    if (numerator < kUnsigned64 && denominator < kUnsigned64)
        return std::uint64_t(numerator) / std::uint64_t(denominator);
    return numerator / denominator;
}

} // namespace platform::Drawing::WideArithmetic
