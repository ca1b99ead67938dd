#pragma once
// A slice of the point file decoded into values by the reading rules, with the plain loop or
// the vector one (DecodePath.h). Free of Qt.

#include "drawing/DecodePath.h"
#include "drawing/Token.h"

#include <cstddef>
#include <cstdint>

namespace drawing {

struct Decoding {
    const char* stop; // the slice's end, or where the read that fails begins
    std::size_t count; // values stored
};

// Decodes [begin, end), which begins where a read begins and ends just after a whitespace
// byte, by the reading rules, until the first read that would fail. Memory up to a block's
// padding past `end` may be loaded, never used. A token takes two bytes at least, its own and
// the one after it, so `values` needs room for half the slice, rounded up.
Decoding DecodeSlice(const char* begin, const char* end, std::int32_t* values, DecodePath path);

namespace slice_detail {

enum class Step {
    Taken, // a value is stored; the next read begins at the cursor
    Stops, // the read at the cursor fails, or the one after it must
    Ends, // only whitespace is left
};

// One read from `at` as the stream would take it, storing its value at `values[count++]`.
inline Step TakeOneRead(const char*& at, const char* end, std::int32_t* values, std::size_t& count)
{
    while (end - at >= 8 && Load8(at) == kOnes * ' ') // long runs of spaces, eight at a time
        at += 8;
    while (at < end && IsWhitespace(*at))
        ++at;
    if (at == end) return Step::Ends;
    const Token token = TakeToken(at, end, /*more*/ false);
    if (token.kind != Token::Kind::Value) return Step::Stops;
    values[count++] = token.value;
    at = token.next;
    // A sign here begins the next read; any other byte but whitespace makes it fail.
    if (!IsWhitespace(*at) && *at != '+' && *at != '-') return Step::Stops;
    return Step::Taken;
}

// The vector loop; only where HasVectorDecoding().
Decoding DecodeSliceVector(const char* begin, const char* end, std::int32_t* values);

} // namespace slice_detail

} // namespace drawing
