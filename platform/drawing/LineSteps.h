#pragma once
// The inner loop of both line rasterisers: a line's visible steps, already clipped, set in the
// buffer. For the rasterisers' sources alone, like the wide arithmetic they clip with.
//
// Two paths set the same pixels: a plain one for any processor, and one with AVX-512 vector
// instructions, taken where the processor has them.

#include "platform/drawing/StepPath.h"
#include "platform/drawing/WideArithmetic.h"

#include <cstddef>
#include <cstdint>

namespace platform::Drawing {

// At each step k from `from` to `to` a line takes `width` pixels across it, c = first(k) ..
// first(k) + width - 1, where
//     first(k) = floor((rise k + offset) / run),   rise >= 0, run > 0, rise <= run,
// and pixel (k, c) is pixels[origin + k along + c across]. Every one of these pixels lies in
// the buffer; `origin` alone may not. The caller gives first(from) and first(to), which it
// has found already.
struct LineSteps {
    std::int64_t rise = 0;
    std::int64_t run = 1;
    WideArithmetic::Wide offset = 0;
    std::int64_t from = 0;
    std::int64_t to = -1;
    std::int64_t firstAtFrom = 0;
    std::int64_t firstAtTo = 0;
    std::int64_t width = 1;
    std::ptrdiff_t along = 1;
    std::ptrdiff_t across = 1;
    WideArithmetic::Wide origin = 0;
};

template <class Pixel>
void SetSteps(Pixel* pixels, Pixel value, const LineSteps& steps, StepPath path);
extern template void SetSteps(std::uint32_t*, std::uint32_t, const LineSteps&, StepPath);
extern template void SetSteps(std::uint8_t*, std::uint8_t, const LineSteps&, StepPath);

} // namespace platform::Drawing
