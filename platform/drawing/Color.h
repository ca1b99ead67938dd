#pragma once
// Our graphics layer's colour value: four 8-bit channels, and the one named colour the program
// uses. Nothing else.

#include <cstdint>

namespace platform::Drawing {

struct Color {
    std::uint8_t A = 255;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    static const Color Red;

    // 0xAARRGGBB, the layout of the surfaces' pixels.
    constexpr std::uint32_t ToArgb() const
    {
        return std::uint32_t(A) << 24 | std::uint32_t(R) << 16 | std::uint32_t(G) << 8 | B;
    }

    friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr Color Color::Red { 255, 255, 0, 0 };

} // namespace platform::Drawing
