/*
 * Decodes one slice of text into 32-bit values, picking between a loop that takes one read at a
 * time and a vector loop that needs several AVX-512 and BMI extensions. The path in use is one
 * process-wide setting, which callers fetch and hand to DecodeSlice; asking for the fastest still
 * ends in the plain loop where the processor lacks any of them.
 */
#include "drawing/SliceDecoder.h"

#include <atomic>

namespace drawing {

namespace {

std::atomic<DecodePath> pathInUse { DecodePath::Fastest };

Decoding DecodeSlicePlain(const char* begin, const char* end, std::int32_t* values)
{
    std::size_t count = 0;
    const char* at = begin;
    for (;;) {
        switch (slice_detail::TakeOneRead(at, end, values, count)) {
        case slice_detail::Step::Taken:
            continue;
        case slice_detail::Step::Stops:
            return { at, count };
        case slice_detail::Step::Ends:
            return { end, count };
        }
    }
}

} // namespace

bool HasVectorDecoding()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")
            && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2");
    }();
    return has;
#else
    return false;
#endif
}

void UseDecodePath(DecodePath path)
{
    // Relaxed order is enough, since no other data is published through this value.
    pathInUse.store(path, std::memory_order_relaxed);
}

DecodePath DecodePathInUse()
{
    return pathInUse.load(std::memory_order_relaxed);
}

Decoding DecodeSlice(const char* begin, const char* end, std::int32_t* values, DecodePath path)
{
    if (path != DecodePath::Plain && HasVectorDecoding())
        return slice_detail::DecodeSliceVector(begin, end, values);
    return DecodeSlicePlain(begin, end, values);
}

} // namespace drawing
