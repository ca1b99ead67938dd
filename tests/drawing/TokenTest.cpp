// The point file's grammar, one token at a time: each rule of a read, as a table of the bytes
// from where a token begins to what the read takes and where the next one begins.
#include "drawing/Token.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using drawing::TakeToken;
using drawing::Token;
using Kind = Token::Kind;

struct Case {
    const char* rule;
    std::string bytes; // from where the token begins to the end of the bytes at hand
    bool more; // whether the data may go on after them
    Kind kind;
    std::int32_t value = 0;
    std::size_t next = 0; // where the next read begins, for a value
};

const Case kCases[] = {
    { "one digit", "7 ", false, Kind::Value, 7, 1 },
    { "plus sign", "+7 ", false, Kind::Value, 7, 2 },
    { "minus zero", "-0 ", false, Kind::Value, 0, 2 },
    { "leading zeros", "007 ", false, Kind::Value, 7, 3 },
    { "no octal", "010 ", false, Kind::Value, 10, 3 },
    { "eight digits, beyond the eight-byte path", "12345678 ", false, Kind::Value, 12345678, 8 },
    { "the largest value", "2147483647 ", false, Kind::Value, 2147483647, 10 },
    { "the smallest value", "-2147483648 ", false, Kind::Value, -2147483647 - 1, 11 },
    { "one past the largest", "2147483648 ", false, Kind::Fails },
    { "one past the smallest", "-2147483649 ", false, Kind::Fails },
    { "more digits than any value has", "99999999999999999999 ", false, Kind::Fails },
    { "zeros take no room", "0000000000000000000000002147483647 ", false, Kind::Value, 2147483647,
        34 },
    { "a sign after the digits is the next read's", "5-3", false, Kind::Value, 5, 1 },
    { "a comma after the digits is left for the next read", "5,3", false, Kind::Value, 5, 1 },
    { "no base prefix", "0x1F", false, Kind::Value, 0, 1 },
    { "a letter after the digits is left for the next read", "12a", false, Kind::Value, 12, 2 },
    { "a high byte after the digits is left for the next read", "7\x80", false, Kind::Value, 7, 1 },
    { "a sign must be followed by a digit directly", "- 5", false, Kind::Fails },
    { "two signs", "+-5", false, Kind::Fails },
    { "a letter", "a", false, Kind::Fails },
    { "a high byte", "\x80", false, Kind::Fails },
    { "digits at the end of the data end there", "1234567", false, Kind::Value, 1234567, 7 },
    { "digits that may go on", "123", true, Kind::RunsOn },
    { "zeros that may go on", "00000000000", true, Kind::RunsOn },
    { "a sign at the end of the data", "-", false, Kind::Fails },
    { "a sign whose digits may follow", "-", true, Kind::RunsOn },
    { "too many digits fail whatever follows", "123456789012", true, Kind::Fails },
};

TEST(Token, TakesEachRule)
{
    for (const Case& c : kCases) {
        // Behind the bytes at hand: a byte that is no digit, and room to load eight bytes.
        const std::string memory = c.bytes + std::string(9, '\0');
        const Token token = TakeToken(memory.data(), memory.data() + c.bytes.size(), c.more);
        EXPECT_EQ(token.kind, c.kind) << c.rule;
        if (c.kind != Kind::Value || token.kind != Kind::Value) continue;
        EXPECT_EQ(token.value, c.value) << c.rule;
        EXPECT_EQ(std::size_t(token.next - memory.data()), c.next) << c.rule;
    }
}

TEST(Token, WhitespaceIsTheSixBytesOfC)
{
    for (int c = 0; c < 256; ++c) {
        const bool expected = c == ' ' || (c >= '\t' && c <= '\r');
        EXPECT_EQ(drawing::IsWhitespace(char(c)), expected) << c;
    }
}

} // namespace
