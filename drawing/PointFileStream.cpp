#include "drawing/PointFileStream.h"

#include "platform/LoopTurns.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawing {

namespace {

constexpr char kCtrlZ = 0x1A; // nothing after it is data
// The sentinel, and room for loading eight bytes from anywhere up to it.
constexpr std::size_t kPadding = 16;

constexpr auto kWhitespace = [] {
    std::array<bool, 256> table {};
    for (unsigned char c : { ' ', '\t', '\n', '\v', '\f', '\r' })
        table[c] = true;
    return table;
}();

bool IsWhitespace(char c)
{
    return kWhitespace[static_cast<unsigned char>(c)];
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int OpenForReading(const char* path)
{
    // Non-blocking, so that a FIFO without a writer opens at once and reads as empty.
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Eight bytes at once, as a little-endian word: the first byte lowest.
std::uint64_t Load8(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

// How many of the eight bytes, from the first, are digits; and their value when fewer
// than eight are.
struct ShortDigits {
    int count;
    std::uint32_t value;
};

ShortDigits ParseDigits8(std::uint64_t word)
{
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

} // namespace

PointFileStream::PointFileStream(const char* path, std::size_t chunkSize)
    : chunkSize(chunkSize > 0 ? chunkSize : 1)
    , descriptor(OpenForReading(path))
{
    if (descriptor < 0) {
        failed = true;
        return;
    }
    buffer = std::make_unique<char[]>(this->chunkSize + kPadding);
    next = end = buffer.get();
    *end = '\0';
}

PointFileStream::~PointFileStream()
{
    if (descriptor >= 0) ::close(descriptor);
}

bool PointFileStream::Refill()
{
    chunkStart += end - buffer.get();
    next = end = buffer.get();
    *end = '\0';
    if (ended) return false;
    // A long run of whitespace or zeros reads for a while without drawing anything.
    platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
    ssize_t count;
    do
        count = ::read(descriptor, buffer.get(), chunkSize);
    while (count < 0 && errno == EINTR);
    // An error (a FIFO with no data yet among them) ends the data like the end of the file.
    if (count <= 0) {
        ended = true;
        return false;
    }
    end = next + count;
    if (void* stop = std::memchr(next, kCtrlZ, std::size_t(count))) {
        end = static_cast<char*>(stop);
        ended = true;
    }
    *end = '\0';
    return true;
}

bool PointFileStream::Fail()
{
    failed = true;
    return false;
}

bool PointFileStream::SkipWhitespace()
{
    for (;;) {
        while (IsWhitespace(*next))
            ++next;
        if (next != end) return true;
        if (!Refill()) return false;
    }
}

PointFileStream& operator>>(PointFileStream& stream, std::int32_t& target)
{
    if (stream.failed) return stream;
    if (!stream.SkipWhitespace()) {
        stream.Fail();
        return stream;
    }
    // Most tokens are short: up to seven digits are taken eight bytes at a time.
    char* const token = stream.next;
    const bool negative = *token == '-';
    char* const digits = token + (negative || *token == '+');
    const ShortDigits parsed = ParseDigits8(Load8(digits));
    char* const after = digits + parsed.count;
    if (parsed.count > 0 && parsed.count < 8 && after < stream.end) {
        stream.next = after;
        target = negative ? -std::int32_t(parsed.value) : std::int32_t(parsed.value);
        return stream;
    }
    stream.ReadScalar(target);
    return stream;
}

// Long tokens, and tokens that reach the chunk's end.
bool PointFileStream::ReadScalar(std::int32_t& target)
{
    char* const token = next;
    char* const digits = token + (*token == '+' || *token == '-');
    char* digitsEnd = digits;
    while (IsDigit(*digitsEnd))
        ++digitsEnd;
    if (digitsEnd == end && !ended)
        return ReadAcrossChunks(target); // the token may go on in the next chunk

    if (digits == digitsEnd) {
        next = digits; // a lone sign is consumed
        return Fail();
    }
    // from_chars takes a minus sign but no plus sign; it leaves the target alone on failure.
    const char* first = *token == '-' ? token : digits;
    const auto error = std::from_chars(first, digitsEnd, target).ec;
    next = digitsEnd;
    return error == std::errc {} || Fail();
}

// Rare (once a chunk at most), so it takes a byte at a time. Leading zeros are dropped as they
// come, so a token of any length fits the few bytes that a 32-bit value needs.
bool PointFileStream::ReadAcrossChunks(std::int32_t& target)
{
    auto peek = [this]() -> int {
        if (next == end && !Refill()) return -1;
        return static_cast<unsigned char>(*next);
    };

    std::array<char, 16> text {};
    std::size_t length = 0;
    if (peek() == '+' || peek() == '-') {
        if (*next == '-') text[length++] = '-';
        ++next;
    }
    if (peek() < 0 || !IsDigit(char(peek()))) return Fail();

    const std::size_t firstDigit = length;
    bool tooLong = false;
    for (int c = peek(); c >= 0 && IsDigit(char(c)); c = peek()) {
        ++next;
        if (length == firstDigit && c == '0') continue;
        if (length == text.size())
            tooLong = true;
        else
            text[length++] = char(c);
    }
    if (length == firstDigit) text[length++] = '0';
    if (tooLong) return Fail();
    const auto error = std::from_chars(text.data(), text.data() + length, target).ec;
    return error == std::errc {} || Fail();
}

} // namespace drawing
