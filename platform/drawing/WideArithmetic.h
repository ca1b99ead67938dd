#pragma once
// The rasterisers' clipping arithmetic: products of lengths and offsets too wide for 64 bits,
// which 128-bit integers hold. For the rasterisers' sources alone.

namespace platform::Drawing::WideArithmetic {

__extension__ typedef __int128 Wide;

inline Wide FloorDiv(Wide numerator, Wide denominator) // denominator > 0
{
    Wide quotient = numerator / denominator;
    if (numerator % denominator < 0) --quotient;
    return quotient;
}

inline Wide CeilDiv(Wide numerator, Wide denominator) // denominator > 0
{
    return -FloorDiv(-numerator, denominator);
}

} // namespace platform::Drawing::WideArithmetic
