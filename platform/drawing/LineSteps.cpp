#include "platform/drawing/LineSteps.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define SEGDRAW_VECTOR_STEPS 1
#include <immintrin.h>
#endif

namespace platform::Drawing {

namespace {

using WideArithmetic::FloorDiv;
using WideArithmetic::Quotient;
using WideArithmetic::Wide;

std::ptrdiff_t IndexAt(const LineSteps& steps, std::int64_t k, std::int64_t c)
{
    return std::ptrdiff_t(steps.origin + Wide(k) * steps.along + Wide(c) * steps.across);
}

// Step by step, the steps go in spans of kSpan, each seeded exactly; within a span first(k) is a
// fixed-point sum, so that no step waits for the one before it. Start and slope are rounded up,
// by less than one unit of 2^-kFraction each, so after t < kSpan steps the sum exceeds the exact
// value by less than kSpan 2^-kFraction <= 1 / run, the least distance from an exact value below
// an integer up to that integer: the integer part is exact (run < 2^34).
constexpr int kFraction = 44;
constexpr std::int64_t kSpan = 1024;

struct StepSeed {
    std::int64_t first; // first(k)
    std::uint64_t position; // first(k + t) = first + (position + t slope) >> kFraction
};

std::uint64_t StepSlope(const LineSteps& steps)
{
    return std::uint64_t(Quotient((Wide(steps.rise) << kFraction) + steps.run - 1, steps.run));
}

StepSeed SeedStep(const LineSteps& steps, std::int64_t k)
{
    const Wide numerator = Wide(steps.rise) * k + steps.offset;
    const auto first = std::int64_t(FloorDiv(numerator, steps.run));
    const Wide remainder = numerator - Wide(first) * steps.run;
    return { first, std::uint64_t(Quotient((remainder << kFraction) + steps.run - 1, steps.run)) };
}

// Row by row, along a row: where along is +-1, row c (the pixels across at c) holds the steps
// from K(c - width + 1) to K(c + 1) - 1, where
//     K(c) = ceil((c run - offset) / rise) = floor((c run - offset + rise - 1) / rise),
// the least step whose first pixel across reaches c; every row from first(from) to
// first(to) + width - 1 holds at least one, since first grows by 0 or 1 a step. K too is a
// fixed-point sum, seeded every kRowSpan rows: values there are multiples of 1 / rise, and
// 2^fraction >= 2^11 rise exceeds (j + 1) rise for the j < kRowSpan + width sums a seed
// serves, so each is exact; with rise <= run < 2^34 they stay below 2^58.
constexpr std::int64_t kRowSpan = 1024;
constexpr std::int64_t kWidestRowLine = 64; // kRowSpan + width < 2^11

struct RowSeed {
    std::int64_t k; // K(c - width + 1) for the seed's first row c
    std::uint64_t position; // K(c - width + 1 + j) = k + (position + j increment) >> fraction
    std::uint64_t increment;
    int fraction;
    std::ptrdiff_t rowIndex; // origin + c across
};

RowSeed SeedRow(const LineSteps& steps, std::int64_t row)
{
    const int fraction = int(std::bit_width(std::uint64_t(steps.rise))) + 11;
    const Wide numerator
        = Wide(row - (steps.width - 1)) * steps.run - steps.offset + steps.rise - 1;
    const auto k = std::int64_t(FloorDiv(numerator, steps.rise));
    const Wide remainder = numerator - Wide(k) * steps.rise;
    return { k, std::uint64_t(Quotient((remainder << fraction) + steps.rise - 1, steps.rise)),
        std::uint64_t(Quotient((Wide(steps.run) << fraction) + steps.rise - 1, steps.rise)),
        fraction, std::ptrdiff_t(steps.origin + Wide(row) * steps.across) };
}

// Whether a line is set row by row: where its runs along a row are `shortestRun` long on
// average, or longer.
bool ByRows(const LineSteps& steps, std::int64_t shortestRun)
{
    if (steps.along != 1 && steps.along != -1) return false;
    if (steps.width > kWidestRowLine) return false;
    return Wide(steps.width) * steps.run >= Wide(shortestRun) * steps.rise;
}

// The plain loops.

template <class Pixel> void Fill(Pixel* pixels, std::int64_t count, Pixel value)
{
    if constexpr (sizeof(Pixel) == 1)
        std::memset(pixels, value, std::size_t(count));
    else
        std::fill_n(pixels, count, value);
}

// A line along a row (rise 0) takes its rows whole from `from` to `to`.
template <class Pixel, class Fill>
void FillWholeRows(Pixel* pixels, const LineSteps& steps, std::int64_t firstRow, const Fill& fill)
{
    for (std::int64_t c = firstRow; c < firstRow + steps.width; ++c)
        fill(pixels + IndexAt(steps, steps.along > 0 ? steps.from : steps.to, c),
            steps.to - steps.from + 1);
}

template <class Pixel> void PlainRows(Pixel* pixels, Pixel value, const LineSteps& steps)
{
    const std::int64_t firstRow = steps.firstAtFrom;
    if (steps.rise == 0) {
        FillWholeRows(pixels, steps, firstRow,
            [&](Pixel* at, std::int64_t count) { Fill(at, count, value); });
        return;
    }
    const std::int64_t lastRow = steps.firstAtTo + steps.width - 1;
    for (std::int64_t r0 = firstRow; r0 <= lastRow; r0 += kRowSpan) {
        const std::int64_t rows = std::min(kRowSpan, lastRow - r0 + 1);
        const RowSeed seed = SeedRow(steps, r0);
        std::uint64_t low = seed.position;
        std::uint64_t high = seed.position + std::uint64_t(steps.width) * seed.increment;
        std::ptrdiff_t rowIndex = seed.rowIndex;
        for (std::int64_t j = 0; j < rows; ++j) {
            const std::int64_t start
                = std::max(steps.from, seed.k + std::int64_t(low >> seed.fraction));
            const std::int64_t end
                = std::min(steps.to, seed.k + std::int64_t(high >> seed.fraction) - 1);
            Fill(pixels + rowIndex + (steps.along > 0 ? start : -end), end - start + 1, value);
            low += seed.increment;
            high += seed.increment;
            rowIndex += steps.across;
        }
    }
}

// One step's pixels across, `width` of them `spread` apart; the compiler knows the width where
// Width > 0, and that they are neighbours in memory where Adjacent.
template <class Pixel, int Width, bool Adjacent>
inline void PutAcross(Pixel* at, Pixel value, std::int64_t width, std::ptrdiff_t spread)
{
    if constexpr (Width == 1) {
        *at = value;
    } else if constexpr (Width == 2 && Adjacent) {
        const Pixel pair[2] = { value, value };
        std::memcpy(at, pair, sizeof pair);
    } else if constexpr (Width == 2) {
        at[0] = value;
        at[spread] = value;
    } else {
        for (std::int64_t i = 0; i < width; ++i)
            at[i * spread] = value;
    }
}

// Across is +-1 where AcrossSign is, so that a step takes no multiplication.
template <class Pixel, int Width, int AcrossSign>
void EachStep(Pixel* pixels, Pixel value, const LineSteps& steps)
{
    const std::uint64_t slope = StepSlope(steps);
    const std::ptrdiff_t spread = steps.across < 0 ? -steps.across : steps.across;
    for (std::int64_t k = steps.from; k <= steps.to; k += kSpan) {
        const StepSeed seed = SeedStep(steps, k);
        // The pixel across with the lowest index.
        Pixel* at = pixels
            + IndexAt(steps, k, steps.across > 0 ? seed.first : seed.first + steps.width - 1);
        std::uint64_t position = seed.position;
        const std::int64_t count = std::min(kSpan, steps.to - k + 1);
#pragma GCC unroll 4
        for (std::int64_t t = 0; t < count; ++t) {
            const auto across = std::ptrdiff_t(position >> kFraction);
            Pixel* const pixel = AcrossSign > 0 ? at + across
                : AcrossSign < 0                ? at - across
                                                : at + across * steps.across;
            PutAcross<Pixel, Width, AcrossSign != 0>(pixel, value, steps.width, spread);
            at += steps.along;
            position += slope;
        }
    }
}

template <class Pixel> void SetEachStep(Pixel* pixels, Pixel value, const LineSteps& steps)
{
    const bool nextInRow = steps.across == 1 || steps.across == -1;
    if (!nextInRow)
        steps.width == 1       ? EachStep<Pixel, 1, 0>(pixels, value, steps)
            : steps.width == 2 ? EachStep<Pixel, 2, 0>(pixels, value, steps)
                               : EachStep<Pixel, 0, 0>(pixels, value, steps);
    else if (steps.width == 1)
        steps.across > 0 ? EachStep<Pixel, 1, 1>(pixels, value, steps)
                         : EachStep<Pixel, 1, -1>(pixels, value, steps);
    else if (steps.width == 2)
        steps.across > 0 ? EachStep<Pixel, 2, 1>(pixels, value, steps)
                         : EachStep<Pixel, 2, -1>(pixels, value, steps);
    else
        EachStep<Pixel, 0, 0>(pixels, value, steps);
}

// Without vector stores a short run costs a loop of its own: only long ones go row by row.
constexpr std::int64_t kShortestPlainRowRun = 16;

template <class Pixel> void PlainSteps(Pixel* pixels, Pixel value, const LineSteps& steps)
{
    if (ByRows(steps, kShortestPlainRowRun))
        PlainRows(pixels, value, steps);
    else
        SetEachStep(pixels, value, steps);
}

#ifdef SEGDRAW_VECTOR_STEPS

// The vector loops: the fixed-point sums of eight rows at once, in 64-bit lanes, and a row's
// run set by one masked store. A step a row (the steps of other lines) is a store of its own
// whatever the loop, so those take the scalar one.
#define SEGDRAW_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,bmi,bmi2")))

template <class Pixel> constexpr std::int64_t kLanes = 64 / sizeof(Pixel);

template <class Pixel> SEGDRAW_VECTOR_TARGET __m512i Broadcast(Pixel value)
{
    if constexpr (sizeof(Pixel) == 1)
        return _mm512_set1_epi8(char(value));
    else
        return _mm512_set1_epi32(int(value));
}

// `count` pixels from `at` on. Where Bytes is not 0 they take at most Bytes (16, 32 or 64), and
// one masked store of that width: the narrowest that serves, since a store that crosses from
// one 64-byte line into the next costs about as much as two, and a wide one crosses more often.
// GCC 12 takes the lower half of a vector through an undefined one and warns of it as if
// uninitialised; the half taken is the fill's own.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <class Pixel, int Bytes>
SEGDRAW_VECTOR_TARGET inline void VectorFill(Pixel* at, std::int64_t count, __m512i fill)
{
    if constexpr (Bytes == 0) {
        while (count > kLanes<Pixel>) {
            _mm512_storeu_si512(at, fill);
            at += kLanes<Pixel>;
            count -= kLanes<Pixel>;
        }
    }
    if constexpr (Bytes == 16) {
        const __m128i quarter = _mm512_castsi512_si128(fill);
        if constexpr (sizeof(Pixel) == 1)
            _mm_mask_storeu_epi8(at, __mmask16(_bzhi_u32(0xffff, unsigned(count))), quarter);
        else
            _mm_mask_storeu_epi32(at, __mmask8(_bzhi_u32(0xf, unsigned(count))), quarter);
    } else if constexpr (Bytes == 32) {
        const __m256i half = _mm512_castsi512_si256(fill);
        if constexpr (sizeof(Pixel) == 1)
            _mm256_mask_storeu_epi8(at, __mmask32(_bzhi_u32(~0u, unsigned(count))), half);
        else
            _mm256_mask_storeu_epi32(at, __mmask8(_bzhi_u32(0xff, unsigned(count))), half);
    } else if constexpr (sizeof(Pixel) == 1) {
        _mm512_mask_storeu_epi8(at, __mmask64(_bzhi_u64(~0ull, unsigned(count))), fill);
    } else {
        _mm512_mask_storeu_epi32(at, __mmask16(_bzhi_u32(0xffff, unsigned(count))), fill);
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Eight 64-bit lanes, in the compiler's vector types, so that it picks the instructions.
typedef std::int64_t Lanes __attribute__((vector_size(64)));
typedef std::uint64_t UnsignedLanes __attribute__((vector_size(64)));
constexpr Lanes kLane = { 0, 1, 2, 3, 4, 5, 6, 7 };

template <class Pixel, int Bytes>
SEGDRAW_VECTOR_TARGET void VectorRows(Pixel* pixels, Pixel value, const LineSteps& steps)
{
    const std::int64_t firstRow = steps.firstAtFrom;
    const __m512i fill = Broadcast(value);
    if (steps.rise == 0) {
        for (std::int64_t c = firstRow; c < firstRow + steps.width; ++c)
            VectorFill<Pixel, 0>(
                pixels + IndexAt(steps, steps.along > 0 ? steps.from : steps.to, c),
                steps.to - steps.from + 1, fill);
        return;
    }
    const std::int64_t lastRow = steps.firstAtTo + steps.width - 1;
    alignas(64) std::int64_t at[8];
    alignas(64) std::int64_t count[8];
    for (std::int64_t r0 = firstRow; r0 <= lastRow; r0 += kRowSpan) {
        const std::int64_t rows = std::min(kRowSpan, lastRow - r0 + 1);
        const RowSeed seed = SeedRow(steps, r0);
        UnsignedLanes low = seed.position + UnsignedLanes(kLane) * seed.increment;
        UnsignedLanes high = low + seed.increment * std::uint64_t(steps.width);
        Lanes rowIndex = seed.rowIndex + kLane * steps.across;
        for (std::int64_t j = 0; j < rows; j += 8) {
            const Lanes lowK = seed.k + Lanes(low >> seed.fraction);
            const Lanes highK = seed.k + Lanes(high >> seed.fraction) - 1;
            const Lanes start = lowK > steps.from ? lowK : steps.from;
            const Lanes end = highK < steps.to ? highK : steps.to;
            const Lanes lengths = end - start + 1;
            const Lanes indices = steps.along > 0 ? rowIndex + start : rowIndex - end;
            std::memcpy(count, &lengths, sizeof count);
            std::memcpy(at, &indices, sizeof at);
            const std::int64_t n = std::min<std::int64_t>(8, rows - j);
            for (std::int64_t i = 0; i < n; ++i)
                VectorFill<Pixel, Bytes>(pixels + at[i], count[i], fill);
            low += 8 * seed.increment;
            high += 8 * seed.increment;
            rowIndex += 8 * steps.across;
        }
    }
}

// With one store a run, runs as short as two pixels are cheaper row by row.
constexpr std::int64_t kShortestVectorRowRun = 2;

template <class Pixel>
SEGDRAW_VECTOR_TARGET void VectorSteps(Pixel* pixels, Pixel value, const LineSteps& steps)
{
    if (ByRows(steps, kShortestVectorRowRun)) {
        // Where no run is longer than one store takes, no run loops, and where they are all
        // short a narrower store serves: a run is at most ceil(width run / rise) long.
        const Wide longest = Wide(steps.width) * steps.run;
        if (longest <= Wide(16 / sizeof(Pixel)) * steps.rise)
            VectorRows<Pixel, 16>(pixels, value, steps);
        else if (longest <= Wide(32 / sizeof(Pixel)) * steps.rise)
            VectorRows<Pixel, 32>(pixels, value, steps);
        else if (longest <= Wide(kLanes<Pixel>) * steps.rise)
            VectorRows<Pixel, 64>(pixels, value, steps);
        else
            VectorRows<Pixel, 0>(pixels, value, steps);
        return;
    }
    SetEachStep(pixels, value, steps);
}

#endif

} // namespace

bool HasVectorSteps()
{
#ifdef SEGDRAW_VECTOR_STEPS
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    }();
    return has;
#else
    return false;
#endif
}

template <class Pixel>
void SetSteps(Pixel* pixels, Pixel value, const LineSteps& steps, StepPath path)
{
    if (steps.from > steps.to) return;
#ifdef SEGDRAW_VECTOR_STEPS
    if (path != StepPath::Plain && HasVectorSteps()) {
        VectorSteps(pixels, value, steps);
        return;
    }
#else
    (void)path;
#endif
    PlainSteps(pixels, value, steps);
}

template void SetSteps(std::uint32_t*, std::uint32_t, const LineSteps&, StepPath);
template void SetSteps(std::uint8_t*, std::uint8_t, const LineSteps&, StepPath);

} // namespace platform::Drawing
