// Both loops that decode a slice, against the byte-at-a-time model of the reading rules: each
// edge case at every offset of a 64-byte window, with tokens before and after it, and random
// slices of every kind of token.
#include "drawing/Block.h"
#include "drawing/SliceDecoder.h"
#include "models/PointFileModel.h"
#include "tests/drawing/DecodePaths.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using drawing::DecodePath;

struct Decoded {
    std::vector<std::int32_t> values;
    std::size_t stop;
};

Decoded Decode(const std::string& slice, DecodePath path)
{
    // Behind the slice, as behind a block: its padding, NUL bytes, and nothing more, so that
    // AddressSanitizer sees a load beyond it.
    std::vector<char> memory(slice.begin(), slice.end());
    memory.resize(slice.size() + drawing::Block::kPadding, '\0');
    std::vector<std::int32_t> values((slice.size() + 1) / 2);
    const drawing::Decoding decoded
        = drawing::DecodeSlice(memory.data(), memory.data() + slice.size(), values.data(), path);
    values.resize(decoded.count);
    return { values, std::size_t(decoded.stop - memory.data()) };
}

// Both loops store the values that the model reads up to its first failure, and stop at the
// same byte, one where a read fails, so that the stream's own read there fails as the model's.
void ExpectAsTheModel(const std::string& slice, const std::string& what)
{
    models::PointFileModel model(slice);
    std::vector<std::int32_t> reads;
    while (const auto value = model.Read())
        reads.push_back(*value);
    const Decoded plain = Decode(slice, DecodePath::Plain);
    const Decoded vector = Decode(slice, DecodePath::Vector);
    EXPECT_EQ(plain.values, reads) << what;
    EXPECT_EQ(vector.values, reads) << what;
    ASSERT_EQ(vector.stop, plain.stop) << what;
    if (plain.stop != slice.size()) {
        EXPECT_FALSE(models::PointFileModel(slice.substr(plain.stop)).Read()) << what;
    }
}

std::string Printable(const std::string& bytes)
{
    std::string shown;
    for (const char c : bytes) {
        if (c >= ' ' && c <= '~') {
            shown += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            shown += std::string("\\x") + kHex[(c >> 4) & 15] + kHex[c & 15];
        }
    }
    return shown;
}

TEST(SliceDecoder, EdgeCasesAtEveryOffsetOfAWindow)
{
    using namespace std::string_literals;
    const std::string cases[] = {
        "0",
        "7",
        "+7",
        "-0",
        "007",
        "010",
        "08",
        "12345678",
        "-12345678",
        "+99999",
        "123456789",
        "-123456789",
        "1234567890",
        "12345678901",
        "2147483647",
        "+2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967296",
        "99999999999999999999",
        "0000000000000000000000002147483647",
        "-000000000000000000000000000002147483648",
        "00000000000000000000000000000000000000000000000000000000000000000000000012",
        "000000000",
        "+",
        "-",
        "+-5",
        "-+5",
        "--5",
        "- 5",
        "+ 5",
        "5-3+4",
        "5+-3",
        "5--3",
        "7-",
        "5,3",
        "5.3",
        "0x1F",
        "12a 4",
        "a",
        "\x80",
        "7\x80 8",
        "\xEF\xBB\xBF"
        "5",
        "7\0 8"s,
        "\0"s,
        "1 2\x1A 3",
        "12\x1A"
        "34",
        "\x1A",
        "-\x1A",
        "\x7F",
        "1\t2\n3\v4\f5\r6 7",
        "-1 -22 -333 -4444 -55555 -666666 -7777777 -88888888",
        "1 22 333 4444 55555 666666 7777777 88888888 999999999",
        "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
        "12345 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
        "-1 +1 -1 +1 -1 +1 -1 +1 -1 +1 -1 +1 -1 +1 -1 +1 -1 +1 -1 +1 -1 +1",
    };
    const char kWhitespace[] = " \t\n\v\f\r";
    int variant = 0;
    for (const std::string& text : cases) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            // Before it, up to the offset: blanks, or one-digit tokens; after it, a separator of
            // each kind by turns, more tokens, and the whitespace byte that ends a slice.
            std::string before(offset, ' ');
            if (offset % 3 == 1) {
                for (std::size_t i = offset % 2; i + 1 < offset; i += 2)
                    before[i] = '9';
            }
            const char separator = kWhitespace[variant % 6];
            const char last = kWhitespace[(variant / 6) % 6];
            ++variant;
            const std::string slice = before + text + separator + "5 -6 +7 1234" + last;
            ExpectAsTheModel(slice, Printable(slice) + " (offset " + std::to_string(offset) + ")");
            // And the case alone, its last byte the slice's end but for that whitespace.
            ExpectAsTheModel(before + text + last, Printable(before + text));
        }
    }
}

// Random slices: tokens of every length and kind, mostly good, with separators of every
// whitespace byte and the bytes that stop a read.
TEST(SliceDecoder, RandomSlicesAsTheModel)
{
    using namespace std::string_literals;
    std::mt19937 random(36);
    // The good ones first.
    const std::string tokens[] = { "0", "5", "-7", "+3", "42", "-655", "415", "1000", "-9999",
        "12345", "-654321", "7654321", "-12345678", "87654321", "123456789", "2147483647",
        "-2147483648", "2147483648", "-2147483649", "0000000000042", "-00000001", "+", "-", "+-1",
        "x", "\x1A", "\0"s };
    const char* const separators[]
        = { " ", " ", " ", "\n", "\r\n", "\t", "\v", "\f", "  ", "        \n", "-", "+", "," };
    std::uniform_int_distribution<std::size_t> token(0, std::size(tokens) - 1);
    std::uniform_int_distribution<std::size_t> separator(0, std::size(separators) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int slice = 0; slice < 3000; ++slice) {
        std::string bytes;
        const int count = 1 + slice % 97;
        const int rare = slice % 5; // how often, in percent, a bad token or separator comes
        for (int t = 0; t < count; ++t) {
            std::size_t pick = token(random);
            while (pick >= 21 && percent(random) >= rare)
                pick = token(random);
            bytes += tokens[pick];
            std::size_t gap = separator(random);
            while (gap >= 10 && percent(random) >= rare)
                gap = separator(random);
            bytes += separators[gap];
        }
        bytes += ' ';
        ExpectAsTheModel(bytes, "slice " + std::to_string(slice) + ": " + Printable(bytes));
        if (testing::Test::HasFailure()) return;
    }
}

} // namespace
