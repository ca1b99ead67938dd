// The slices decoded 64 bytes at a time with AVX-512. A window of 64 bytes from where a read
// begins is classified into bit masks of whitespace, digits and signs; every run of
// non-whitespace that ends before the window's last whitespace byte is a token whose start and
// end are bits of the masks, so no token waits for the one before it to be parsed. The tokens'
// digits are gathered, right-aligned, into lanes of four bytes (sixteen tokens at a time) or of
// eight where a token has five to eight digits, and converted with multiply-adds.
//
// The masks also show every run that is not a plain token: a sign alone or not at its start,
// any byte that is neither whitespace, digit nor sign, more than eight digits. The window's
// tokens before such a run are taken as above, and the run itself by one read of the plain
// loop, which holds every rule for it: leading zeros, the 32-bit range, a read that fails, a
// sign that begins the next read.
#include "drawing/SliceDecoder.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <array>
#include <bit>

#define SEGDRAW_DECODE_TARGET                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2")))

// GCC 12 builds several of these instructions' intrinsics on an undefined vector and warns of
// it as if uninitialised; and notes that vectors passed by value change the ABI, which matters
// to none of this file's functions: each is called only from functions of the same target.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace drawing::slice_detail {

namespace {

using ByteTable = std::array<std::uint8_t, 64>;

constexpr ByteTable kPositions = [] {
    ByteTable table {};
    for (int i = 0; i < 64; ++i)
        table[i] = std::uint8_t(i);
    return table;
}();

// For lanes of `LaneBytes`: each byte's lane, and how far before the token's last byte the
// byte lies, so that the lane's first byte holds its most significant digit.
template <int LaneBytes>
constexpr ByteTable kLaneOf = [] {
    ByteTable table {};
    for (int i = 0; i < 64; ++i)
        table[i] = std::uint8_t(i / LaneBytes);
    return table;
}();
template <int LaneBytes>
constexpr ByteTable kBack = [] {
    ByteTable table {};
    for (int i = 0; i < 64; ++i)
        table[i] = std::uint8_t(LaneBytes - 1 - i % LaneBytes);
    return table;
}();

SEGDRAW_DECODE_TARGET inline __m512i Load(const ByteTable& table)
{
    return _mm512_loadu_si512(table.data());
}

// The tokens of one window: bits of their starts, their ends and their minus signs.
struct Tokens {
    std::uint64_t starts;
    std::uint64_t ends;
    std::uint64_t minus;
    bool wide; // some token has five digits or more (eight at most)
};

// Lane j, `LaneBytes` wide, holds the digits of token `first` + j, right-aligned, from the
// window's digit values (zero where a byte is no digit, as a sign is) by the positions of the
// tokens' starts and ends.
template <int LaneBytes>
SEGDRAW_DECODE_TARGET inline __m512i GatherDigits(
    __m512i digitValues, __m512i starts, __m512i ends, int first)
{
    const __m512i lanes = _mm512_add_epi8(Load(kLaneOf<LaneBytes>), _mm512_set1_epi8(char(first)));
    const __m512i back = Load(kBack<LaneBytes>);
    const __m512i end = _mm512_permutexvar_epi8(lanes, ends);
    const __m512i start = _mm512_permutexvar_epi8(lanes, starts);
    const __m512i index = _mm512_sub_epi8(end, back);
    // Bytes before the token's start (of the token before it, or before the window) are zero.
    const __mmask64 inToken = _mm512_cmpge_epi8_mask(index, start);
    return _mm512_maskz_permutexvar_epi8(inToken, index, digitValues);
}

SEGDRAW_DECODE_TARGET inline std::size_t Convert(
    __m512i digitValues, const Tokens& tokens, std::int32_t* values)
{
    const int count = std::popcount(tokens.starts);
    if (count == 0) return 0;
    const __m512i positions = Load(kPositions);
    const __m512i starts = _mm512_maskz_compress_epi8(tokens.starts, positions);
    const __m512i ends = _mm512_maskz_compress_epi8(tokens.ends, positions);
    const std::uint64_t negative = _pext_u64(tokens.minus, tokens.starts); // bit j: token j
    const __m512i tenOne = _mm512_set1_epi16(0x010A); // bytes 10, 1
    const __m512i hundredOne = _mm512_set1_epi32(0x00010064); // words 100, 1
    if (!tokens.wide) {
        for (int first = 0; first < count; first += 16) {
            const __m512i digits = GatherDigits<4>(digitValues, starts, ends, first);
            const __m512i pairs = _mm512_maddubs_epi16(digits, tenOne);
            __m512i value = _mm512_madd_epi16(pairs, hundredOne);
            const auto minus = __mmask16(negative >> first);
            value = _mm512_mask_sub_epi32(value, minus, _mm512_setzero_si512(), value);
            const int taken = count - first < 16 ? count - first : 16;
            _mm512_mask_storeu_epi32(values + first, __mmask16(_bzhi_u32(0xFFFF, taken)), value);
        }
    } else {
        for (int first = 0; first < count; first += 8) {
            const __m512i digits = GatherDigits<8>(digitValues, starts, ends, first);
            const __m512i pairs = _mm512_maddubs_epi16(digits, tenOne);
            // Each eight-byte lane: the four digits before in its low word, the last four in
            // its high one.
            const __m512i quads = _mm512_madd_epi16(pairs, hundredOne);
            const __m512i whole = _mm512_add_epi64(
                _mm512_mul_epu32(quads, _mm512_set1_epi64(10000)), _mm512_srli_epi64(quads, 32));
            __m256i value = _mm512_cvtepi64_epi32(whole);
            const auto minus = __mmask8(negative >> first);
            value = _mm256_mask_sub_epi32(value, minus, _mm256_setzero_si256(), value);
            const int taken = count - first < 8 ? count - first : 8;
            _mm256_mask_storeu_epi32(values + first, __mmask8(_bzhi_u32(0xFF, taken)), value);
        }
    }
    return std::size_t(count);
}

} // namespace

SEGDRAW_DECODE_TARGET Decoding DecodeSliceVector(
    const char* begin, const char* end, std::int32_t* values)
{
    std::size_t count = 0;
    const char* at = begin;
    for (;;) {
        const auto left = std::size_t(end - at);
        if (left == 0) return { end, count };
        const std::uint64_t inSlice = left >= 64 ? ~0ull : _bzhi_u64(~0ull, unsigned(left));
        const __m512i bytes = _mm512_maskz_loadu_epi8(inSlice, at);
        // Past the slice's end (which follows a whitespace byte) counts as whitespace.
        const std::uint64_t whitespace = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '))
            | _mm512_cmplt_epu8_mask(
                _mm512_sub_epi8(bytes, _mm512_set1_epi8('\t')), _mm512_set1_epi8(5))
            | ~inSlice;
        if (whitespace == 0) { // a token of 64 bytes or more
            const Step step = TakeOneRead(at, end, values, count);
            if (step == Step::Stops) return { at, count };
            if (step == Step::Ends) return { end, count };
            continue;
        }
        const __m512i digitValues = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
        const std::uint64_t digits = _mm512_cmplt_epu8_mask(digitValues, _mm512_set1_epi8(10));
        const std::uint64_t minus = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
        const std::uint64_t signs = minus | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+'));

        // The runs before the last whitespace byte end in the window; a read begins at its
        // first byte, so a run that begins there is a token's start.
        const int lastWhitespace = 63 - std::countl_zero(whitespace);
        const std::uint64_t whole = _bzhi_u64(~0ull, unsigned(lastWhitespace));
        const std::uint64_t tokenBytes = ~whitespace & whole;
        const std::uint64_t starts = tokenBytes & ~(tokenBytes << 1);
        const std::uint64_t ends = tokenBytes & ~(tokenBytes >> 1);
        const std::uint64_t leadingSigns = signs & starts;
        // Bit i of runN: bytes i to i + N - 1 are all digits.
        const std::uint64_t run2 = digits & (digits >> 1);
        const std::uint64_t run4 = run2 & (run2 >> 2);
        const std::uint64_t run5 = run4 & (digits >> 4);
        const std::uint64_t run9 = run4 & (run4 >> 4) & (digits >> 8);
        const std::uint64_t unusual = (tokenBytes & ~digits & ~leadingSigns)
            | (leadingSigns & ~(digits >> 1)) | (run9 & whole);

        std::uint64_t taken = whole; // the bytes whose tokens are converted here
        std::size_t after = std::size_t(lastWhitespace) + 1;
        if (unusual != 0) {
            // The run of the first unusual byte begins at the last start up to it.
            const std::uint64_t upTo = _bzhi_u64(~0ull, unsigned(std::countr_zero(unusual)) + 1);
            after = std::size_t(63 - std::countl_zero(starts & upTo));
            taken = _bzhi_u64(~0ull, unsigned(after));
        }
        const Tokens tokens { starts & taken, ends & taken, minus & starts & taken,
            (run5 & taken) != 0 };
        count += Convert(_mm512_maskz_mov_epi8(digits, digitValues), tokens, values + count);
        if (after >= left) return { end, count };
        at += after;
        if (unusual != 0) {
            const Step step = TakeOneRead(at, end, values, count);
            if (step == Step::Stops) return { at, count };
            if (step == Step::Ends) return { end, count };
        }
    }
}

} // namespace drawing::slice_detail

#else

namespace drawing::slice_detail {

// Never chosen without the instructions: the plain loop's reads.
Decoding DecodeSliceVector(const char* begin, const char* end, std::int32_t* values)
{
    std::size_t count = 0;
    const char* at = begin;
    for (;;) {
        const Step step = TakeOneRead(at, end, values, count);
        if (step == Step::Stops) return { at, count };
        if (step == Step::Ends) return { end, count };
    }
}

} // namespace drawing::slice_detail

#endif
