#pragma once
// The point file's grammar, written once: which bytes are whitespace, and what one read takes
// from where its token begins. The stream's fast and careful paths, and the workers that decode
// ahead, all take their tokens here; they differ only in how they find where a token begins.
//
// A token is an optional sign, "+" or "-", directly followed by the longest run of decimal
// digits, without base prefix or separators; leading zeros are allowed and change nothing. Its
// value must lie in [-2^31, 2^31 - 1]. The byte after the digits is not the token's: it starts
// the next read, which fails at once unless it is whitespace or a sign.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace drawing {

inline constexpr std::array<bool, 256> kWhitespace = [] {
    std::array<bool, 256> table {};
    for (unsigned char c : { ' ', '\t', '\n', '\v', '\f', '\r' })
        table[c] = true;
    return table;
}();

inline bool IsWhitespace(char c)
{
    return kWhitespace[static_cast<unsigned char>(c)];
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Eight bytes at once, as a little-endian word: the first byte lowest.
inline std::uint64_t Load8(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101;

struct Token {
    enum class Kind {
        Value, // `value` is read; the next read begins at `next`
        Fails, // the read fails
        RunsOn, // the digits (or the sign) reach the end of the bytes at hand: the token may go on
    };
    Kind kind;
    std::int32_t value = 0;
    const char* next = nullptr;
};

namespace token_detail {

// How many of the eight bytes, from the first, are digits; and their value when 1 to 7 are.
struct ShortDigits {
    int count;
    std::uint32_t value;
};

inline ShortDigits ParseDigits8(std::uint64_t word)
{
    constexpr std::uint64_t kHighBits = kOnes * 0x80;
    const std::uint64_t values = word ^ (kOnes * '0'); // digits become 0..9
    // A byte above 9 sets its top bit here; carries only run towards later bytes, which
    // come after the first non-digit anyway.
    const std::uint64_t nonDigits = ((values + kOnes * 0x76) | values) & kHighBits;
    const int count = nonDigits ? std::countr_zero(nonDigits) / 8 : 8;
    if (count == 0 || count == 8) return { count, 0 };
    // Shift the digits to the top, behind zeros, and combine pairs, quads, then the halves.
    std::uint64_t digits = values << (8 * (8 - count));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
    return { count, std::uint32_t(digits) };
}

} // namespace token_detail

// Takes the token that begins at `token`, a byte that is not whitespace. The bytes at hand end
// at `end`: a run of digits that begins before it stops there at the latest (the byte there is
// no digit, or whitespace comes before it), and eight bytes can be loaded from anywhere up to
// it. `more`: whether the data may go on after `end`; if not, a token that reaches `end` ends
// there.
inline Token TakeToken(const char* token, const char* end, bool more)
{
    using Kind = Token::Kind;
    const bool negative = *token == '-';
    const char* p = token + (negative || *token == '+');
    // Most tokens are short: up to seven digits are taken eight bytes at a time.
    const token_detail::ShortDigits parsed = token_detail::ParseDigits8(Load8(p));
    if (parsed.count > 0 && parsed.count < 8 && (p + parsed.count < end || !more)) {
        const std::int64_t value = parsed.value;
        return { Kind::Value, std::int32_t(negative ? -value : value), p + parsed.count };
    }
    while (*p == '0') // leading zeros, however many, take no room in the value
        ++p;
    const char* const significant = p;
    std::uint64_t magnitude = 0;
    while (IsDigit(*p) && p - significant < 11)
        magnitude = magnitude * 10 + std::uint64_t(*p++ - '0');
    if (IsDigit(*p)) return { Kind::Fails }; // more digits than any 32-bit value has
    if (p == end && more) return { Kind::RunsOn };
    if (p == token + (negative || *token == '+')) return { Kind::Fails }; // no digit
    if (magnitude > (negative ? 2147483648u : 2147483647u)) return { Kind::Fails };
    return { Kind::Value, std::int32_t(negative ? 0 - magnitude : magnitude), p };
}

} // namespace drawing
