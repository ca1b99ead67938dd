// The line rasteriser against the per-pixel model of its line: end points anywhere in 32 bits,
// at a scale of one or at a screen's scale in device pixels, on a surface with a guard band
// around it that must stay untouched. The surface is small, or long and thin, up to 4096 pixels
// along one axis, so that lines step across many of the rasteriser's spans.
//
// Input: the four end points (32-bit, little-endian), three bytes of the surface's shape and one
// of the scale; bytes past the input's end read as zero, which is a scale of one. A bit of the
// shape's third byte takes the plain inner loop in place of the fastest one the processor has.
// Then the same line is drawn into a line batcher's mask and merged onto pixels that hold
// something already, which must come out as the line drawn on them straight; the same bit takes
// the plain merge.
#include "models/RasterCheck.h"
#include "platform/drawing/Masks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using platform::Drawing::LineScale;
using platform::Drawing::StepPath;

// The scales desktops use, fractions equal to one but for the one-pixel loop, both ends of the
// range, and fractions near one.
constexpr LineScale kScales[] = { { 1, 1 }, { 5, 4 }, { 3, 2 }, { 7, 4 }, { 2, 1 }, { 3, 1 },
    { 4, 3 }, { 55, 48 }, { 5, 3 }, { 5, 2 }, { 2, 2 }, { 1, 2 }, { 1, 8 }, { 16, 1 },
    { 1023, 1024 }, { 1025, 1024 }, { 7, 3 }, { 11, 8 } };
constexpr unsigned kNamedScales = sizeof kScales / sizeof kScales[0];

// Those with the widest terms a scale may have, where the clipping's products are widest.
constexpr LineScale kWidestScales[] = { { LineScale::kMaxTerm, 1 }, { 1, LineScale::kMaxTerm },
    { LineScale::kMaxTerm, LineScale::kMaxTerm - 1 },
    { LineScale::kMaxTerm - 1, LineScale::kMaxTerm } };

// The listed scales, odd fractions of numerators up to 17 and denominators up to 15, and the
// widest at the end.
LineScale ScaleOf(std::uint8_t byte)
{
    if (byte < kNamedScales) return kScales[byte];
    if (byte >= 256 - 4) return kWidestScales[byte - (256 - 4)];
    const unsigned odd = byte - kNamedScales;
    return { int(1 + odd % 17), int(1 + odd / 17 % 15) };
}

// The line drawn into a mask and merged, against the line drawn on the pixels.
bool MergedAsDrawn(int width, int height, LineScale scale, StepPath path, const models::Line& line)
{
    constexpr std::uint32_t kBackground = 0xff203040, kInk = 0xffff0000;
    const int stride = width + 3;
    std::vector<std::uint32_t> expected(std::size_t(stride) * std::size_t(height), kBackground);
    std::vector<std::uint32_t> merged(expected);
    platform::Drawing::RasterScaledLine(
        platform::Drawing::PixelBuffer { expected.data(), width, height, stride }, kInk, scale,
        line.x1, line.y1, line.x2, line.y2);
    platform::Threading::Meeting meeting;
    platform::Drawing::Masks masks { meeting, path };
    masks.Make(2, width, height);
    {
        const platform::Drawing::Masks::Held mask(masks, 0);
        mask->Marked(platform::Drawing::RasterScaledLine(
            mask->Buffer(), 1, scale, line.x1, line.y1, line.x2, line.y2));
    }
    masks.MergeAll(platform::Drawing::PixelBuffer { merged.data(), width, height, stride }, kInk);
    return merged == expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t input[20] = {};
    std::memcpy(input, data, std::min(size, sizeof input));
    std::int32_t ends[4];
    std::memcpy(ends, input, sizeof ends);
    const std::uint8_t* const shape = input + sizeof ends;
    int width = 1 + shape[0] % 48;
    int height = 1 + shape[1] % 48;
    if (shape[2] & 1) {
        width = 1 + (shape[0] << 4 | shape[2] >> 4) % 4096;
        height = 1 + shape[1] % 8;
        if (shape[2] & 2) std::swap(width, height);
    }

    const StepPath path = shape[2] & 4 ? StepPath::Plain : StepPath::Fastest;
    models::Canvas canvas(width, height, ScaleOf(input[19]), path);
    const models::Line line { ends[0], ends[1], ends[2], ends[3] };
    if (const auto mismatch = canvas.Mismatch(line, canvas.Draw(line))) {
        std::fprintf(stderr, "%s\n", mismatch->c_str());
        std::abort();
    }
    if (!MergedAsDrawn(width, height, ScaleOf(input[19]), path, line)) {
        std::fprintf(stderr, "the line merged from a mask is not the line drawn\n");
        std::abort();
    }
    return 0;
}
