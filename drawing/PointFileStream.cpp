#include "drawing/PointFileStream.h"

#include "drawing/Token.h"

#include "platform/threading/LoopTurns.h"
#include "platform/threading/WorkerPool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace drawing {

namespace {

constexpr std::size_t kOneCoreBlock = 64 << 10;
// The sentinel, and room for loading eight bytes from anywhere up to it.
constexpr std::size_t kPadding = 16;

struct Decoded {
    const char* stop;
    std::size_t count;
};

// Decodes [begin, end), which begins where a read begins and ends just after a whitespace
// byte, by the reading rules, until the first read that would fail; returns where that read
// begins, or end, and how many values it stored. Memory up to kPadding bytes past `end` may be
// loaded, never used. A token takes two bytes at least, its own and the one after it, so
// `values` needs room for half the slice, rounded up.

Decoded DecodeSlice(const char* begin, const char* end, std::int32_t* values)
{
    std::size_t count = 0;
    const char* p = begin;
    for (;;) {
        while (end - p >= 8 && Load8(p) == kOnes * ' ') // long runs of spaces, eight at a time
            p += 8;
        while (p < end && IsWhitespace(*p))
            ++p;
        if (p == end) return { end, count };
        const Token token = TakeToken(p, end, /*more*/ false);
        if (token.kind != Token::Kind::Value) return { p, count };
        values[count++] = token.value;
        p = token.next;
        // A sign here begins the next read; any other byte but whitespace makes it fail.
        if (!IsWhitespace(*p) && *p != '+' && *p != '-') return { p, count };
    }
}

} // namespace

PointFileStream::PointFileStream(const char* path, Sizes sizes)
    : sizes { std::max<std::size_t>(sizes.block, 1), std::max<std::size_t>(sizes.slice, 1) }
    , decodes(platform::Threading::WorkerPool::Shared().Workers() > 0)
    , file(path)
{
    if (!file.IsOpen()) {
        failed = true;
        return;
    }
    // Left uninitialised: reading fills it. Without room for a large block the stream reads
    // alone, in small ones.
    try {
        buffer.reset(new char[BlockSize() + kPadding]);
    } catch (const std::bad_alloc&) {
        decodes = false;
        buffer.reset(new char[BlockSize() + kPadding]);
    }
    next = end = buffer.get();
    *end = '\0';
}

// The slices' jobs go first, however the stream ends: their groups are its last members.
PointFileStream::~PointFileStream() = default;

// Waits for the slices still being decoded, which read the block and write their values, and
// forgets them.
void PointFileStream::FinishDecoding()
{
    for (std::size_t i = 0; i < sliceCount; ++i)
        platform::Threading::WorkerPool::Shared().WaitGivingTurns(sliceJobs[i]);
    sliceCount = 0;
    decodedEnd = nullptr;
}

bool PointFileStream::Refill()
{
    next = end = buffer.get();
    *end = '\0';
    blockWithoutWhitespace = false;
    if (ended) return false;
    // A long run of whitespace or zeros reads for a while without drawing anything.
    platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
    const std::size_t size = BlockSize();
    const std::size_t partSize = decodes ? std::max<std::size_t>(sizes.slice, 64 << 10) : 0;
    const std::size_t count = file.Read(buffer.get(), size, partSize);
    // An error ends the data like the end of the file.
    if (count == 0) {
        ended = true;
        return false;
    }
    end = next + count;
    if (void* stop = std::memchr(next, kCtrlZ, count)) {
        end = static_cast<char*>(stop);
        ended = true;
    }
    *end = '\0';
    return true;
}

// Read alone, the stream keeps its block in the core's own cache.
std::size_t PointFileStream::BlockSize() const
{
    return decodes ? sizes.block : std::min(sizes.block, kOneCoreBlock);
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

bool PointFileStream::TakeDecoded(std::int32_t& target)
{
    for (;;) {
        if (slice < sliceCount) {
            // The current slice's values are used up: on to the next, if this one ended.
            const Slice& used = slices[slice];
            if (used.stop != used.end) { // a read that fails: the stream takes it itself
                next = const_cast<char*>(used.stop);
                FinishDecoding();
                return false;
            }
            if (++slice == sliceCount) continue;
        } else {
            if (decodedEnd) next = const_cast<char*>(decodedEnd);
            FinishDecoding();
            if (!DecodeAhead()) return false;
        }
        platform::Threading::WorkerPool::Shared().WaitGivingTurns(sliceJobs[slice]);
        decoded = slices[slice].values;
        decodedLimit = decoded + slices[slice].count;
        if (decoded != decodedLimit) {
            target = *decoded++;
            return true;
        }
    }
}

bool PointFileStream::DecodeAhead()
{
    if (blockWithoutWhitespace || next == end) return false;
    // The decoded part ends just after the block's last whitespace byte: a token after that may
    // go on in the next block.
    const char* last = end;
    while (last != next && !IsWhitespace(last[-1]))
        --last;
    if (last == next) {
        blockWithoutWhitespace = true;
        return false;
    }

    const auto length = std::size_t(last - next);
    const std::size_t count = (length + sizes.slice - 1) / sizes.slice;
    try {
        if (slices.size() < count) slices.resize(count);
        if (!decodedValues) { // the most a block's slices can need: see DecodeSlice
            const std::size_t most = sizes.block / sizes.slice + 2;
            sliceJobs = std::make_unique<platform::Threading::WorkerPool::Group[]>(most);
            decodedValues.reset(new std::int32_t[sizes.block / 2 + most]);
        }
    } catch (const std::bad_alloc&) {
        decodes = false; // no room to decode ahead: the stream reads alone from here on
        return false;
    }
    std::int32_t* room = decodedValues.get();
    const char* begin = next;
    for (std::size_t i = 0; i < count; ++i) {
        const char* cut
            = i + 1 == count ? last : std::max<const char*>(begin, next + length * (i + 1) / count);
        while (cut > begin && cut < last && !IsWhitespace(cut[-1]))
            ++cut;
        slices[i].begin = begin;
        slices[i].end = cut;
        slices[i].values = room;
        room += (std::size_t(cut - begin) + 1) / 2;
        begin = cut;
    }
    // The reads take the slices in order, each once it is decoded, while the workers go on.
    // Each is counted as it is submitted, so that whatever happens meanwhile waits for it.
    sliceCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Slice* const s = &slices[i];
        auto decode = [s](unsigned) {
            const Decoded decoded = DecodeSlice(s->begin, s->end, s->values);
            s->stop = decoded.stop;
            s->count = decoded.count;
        };
        if (count == 1)
            decode(0);
        else
            platform::Threading::WorkerPool::Shared().Submit(sliceJobs[i], decode);
        sliceCount = i + 1;
    }
    slice = 0;
    decodedEnd = last;
    return true;
}

PointFileStream& PointFileStream::Read(std::int32_t& target)
{
    if (failed) return *this;
    while (decodes) {
        if (TakeDecoded(target)) return *this;
        // Decoding ahead stopped short of the block's end (at a read that fails, or at a token
        // that may run on into the next block), or the data has ended: the stream's own read.
        if (next != end || !Refill()) break;
    }
    if (!SkipWhitespace()) {
        Fail();
        return *this;
    }
    const Token token = TakeToken(next, end, /*more*/ !ended);
    if (token.kind == Token::Kind::Value) {
        next = const_cast<char*>(token.next);
        target = token.value;
    } else if (token.kind == Token::Kind::Fails || !ReadAcrossBlocks(target)) {
        Fail();
    }
    return *this;
}

// Rare (once a block at most), so it takes a byte at a time: the sign and the digits, with
// leading zeros dropped as they come, so that a token of any length fits the few bytes that a
// 32-bit value needs and one more. The grammar then takes them as one token.
bool PointFileStream::ReadAcrossBlocks(std::int32_t& target)
{
    auto peek = [this]() -> int {
        if (next == end && !Refill()) return -1;
        return static_cast<unsigned char>(*next);
    };

    std::array<char, 16 + 8> text {}; // up to a sign and 12 digits, then a sentinel and room to load
    std::size_t length = 0;
    if (peek() == '+' || peek() == '-') text[length++] = *next++;
    const std::size_t firstDigit = length;
    std::size_t taken = 0;
    for (int c = peek(); c >= 0 && IsDigit(char(c)); c = peek()) {
        ++next;
        // A run of zeros may be long: the loop gets its turns meanwhile.
        if (++taken % kOneCoreBlock == 0)
            platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
        if (length == firstDigit + 1 && text[firstDigit] == '0') --length; // a leading zero
        if (length < firstDigit + 12) text[length++] = char(c);
    }
    text[length] = '\0';
    const Token token = TakeToken(text.data(), text.data() + length, /*more*/ false);
    if (token.kind != Token::Kind::Value) return false;
    target = token.value;
    return true;
}

} // namespace drawing
