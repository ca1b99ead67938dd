// The line rasteriser against the per-pixel model of the ideal line: end points anywhere in
// 32 bits, on a surface with a guard band around it that must stay untouched. The surface is
// small, or long and thin, up to 4096 pixels along one axis, so that lines step across many
// of the rasteriser's spans.
#include "models/RasterCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int32_t ends[4];
    std::uint8_t shape[3];
    if (size < sizeof ends + sizeof shape) return 0;
    std::memcpy(ends, data, sizeof ends);
    std::memcpy(shape, data + sizeof ends, sizeof shape);
    int width = 1 + shape[0] % 48;
    int height = 1 + shape[1] % 48;
    if (shape[2] & 1) {
        width = 1 + (shape[0] << 4 | shape[2] >> 4) % 4096;
        height = 1 + shape[1] % 8;
        if (shape[2] & 2) std::swap(width, height);
    }

    models::Canvas canvas(width, height);
    const models::Line line { ends[0], ends[1], ends[2], ends[3] };
    if (const auto mismatch = canvas.Mismatch(line, canvas.Draw(line))) {
        std::fprintf(stderr, "%s\n", mismatch->c_str());
        std::abort();
    }
    return 0;
}
