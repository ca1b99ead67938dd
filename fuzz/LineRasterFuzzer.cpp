// The line rasteriser against the per-pixel model of the ideal line: end points anywhere in
// 32 bits, on a small surface with a guard band around it that must stay untouched.
#include "platform/LineRaster.h"
#include "tests/support/IdealLine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int32_t ends[4];
    std::uint8_t shape[2];
    if (size < sizeof ends + sizeof shape) return 0;
    std::memcpy(ends, data, sizeof ends);
    std::memcpy(shape, data + sizeof ends, sizeof shape);
    const int width = 1 + shape[0] % 48;
    const int height = 1 + shape[1] % 48;
    constexpr int guard = 2;
    constexpr std::uint32_t ink = 0xffff0000;

    const std::ptrdiff_t stride = width + 2 * guard;
    std::vector<std::uint32_t> memory(std::size_t(stride * (height + 2 * guard)), 0);
    const PixelBuffer buffer { memory.data() + guard * stride + guard, width, height, stride };
    const PixelRect drawn
        = platform::Drawing::RasterLine(buffer, ink, ends[0], ends[1], ends[2], ends[3]);

    PixelRect expectedBounds;
    for (int y = -guard; y < height + guard; ++y) {
        for (int x = -guard; x < width + guard; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < width && y < height;
            const bool expected
                = inside && testing_support::OnIdealLine(x, y, ends[0], ends[1], ends[2], ends[3]);
            if (expected) expectedBounds = expectedBounds.United({ x, y, x + 1, y + 1 });
            if ((memory[std::size_t((y + guard) * stride + x + guard)] == ink) != expected)
                std::abort();
        }
    }
    if (drawn.IsEmpty() != expectedBounds.IsEmpty()) std::abort();
    if (!drawn.IsEmpty()
        && (drawn.left != expectedBounds.left || drawn.top != expectedBounds.top
            || drawn.right != expectedBounds.right || drawn.bottom != expectedBounds.bottom))
        std::abort();
    return 0;
}
