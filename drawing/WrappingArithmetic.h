#pragma once
// The operation's 32-bit two's-complement arithmetic, which wraps on overflow, and integer
// division that raises an error on a zero divisor instead of trapping.

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace drawing {

class DivideByZeroError : public std::runtime_error {
public:
    DivideByZeroError()
        : std::runtime_error("division by zero")
    {
    }
};

constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

constexpr std::int32_t WrappingSubtract(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

constexpr std::int32_t WrappingMultiply(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) * std::uint32_t(b));
}

// Truncates toward zero; the one overflowing quotient, -2^31 / -1, wraps to -2^31.
constexpr std::int32_t Divide(std::int32_t a, std::int32_t b)
{
    if (b == 0) throw DivideByZeroError();
    if (b == -1) return WrappingSubtract(0, a);
    return a / b;
}

} // namespace drawing
