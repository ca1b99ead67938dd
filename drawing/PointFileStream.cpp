#include "drawing/PointFileStream.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawing {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr char kEndOfText = 0x1A; // Ctrl-Z: nothing after it is data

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

} // namespace

PointFileStream::PointFileStream(const char* path)
    : descriptor(OpenForReading(path))
{
    if (descriptor < 0) {
        failed = true;
        return;
    }
    buffer = std::make_unique<char[]>(kChunkSize + 1);
    next = end = buffer.get();
    *end = '\0';
}

PointFileStream::~PointFileStream()
{
    if (descriptor >= 0) ::close(descriptor);
}

bool PointFileStream::Refill()
{
    if (ended) return false;
    ssize_t count;
    do
        count = ::read(descriptor, buffer.get(), kChunkSize);
    while (count < 0 && errno == EINTR);
    // An error (a FIFO with no data yet among them) ends the data like the end of the file.
    if (count <= 0) {
        ended = true;
        next = end = buffer.get();
        *end = '\0';
        return false;
    }
    next = buffer.get();
    end = next + count;
    if (void* stop = std::memchr(next, kEndOfText, std::size_t(count))) {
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

    char* const token = stream.next;
    char* digits = token + (*token == '+' || *token == '-');
    char* digitsEnd = digits;
    while (IsDigit(*digitsEnd))
        ++digitsEnd;
    if (digitsEnd == stream.end && !stream.ended) {
        // The token may go on in the next chunk.
        stream.ReadAcrossChunks(target);
        return stream;
    }

    if (digits == digitsEnd) {
        stream.next = digits; // a lone sign is consumed
        stream.Fail();
        return stream;
    }
    // from_chars takes a minus sign but no plus sign; it leaves the target alone on failure.
    const char* first = *token == '-' ? token : digits;
    const auto error = std::from_chars(first, digitsEnd, target).ec;
    stream.next = digitsEnd;
    if (error != std::errc {}) stream.Fail();
    return stream;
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
    if (error != std::errc {}) return Fail();
    return true;
}

} // namespace drawing
