#include "drawing/PointFileStream.h"

#include "drawing/Token.h"

#include "platform/desktop/Progress.h"
#include "platform/threading/LoopTurns.h"
#include "platform/threading/WorkerPool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace drawing {

namespace {

// Read alone, the stream keeps its block in the core's own cache.
constexpr std::size_t kOneCoreBlock = 64 << 10;
// The first block read ahead, so that the first values come at once; each after it is four
// times as large, up to the block size.
constexpr std::size_t kFirstBlock = 64 << 10;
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
    // Left uninitialised: reading fills them. Without room for large blocks the stream reads
    // alone, in small ones.
    auto allocate = [this](Block& block) {
        block.capacity = decodes ? this->sizes.block : std::min(this->sizes.block, kOneCoreBlock);
        block.bytes.reset(new char[block.capacity + kPadding]);
    };
    try {
        allocate(current);
        if (decodes && file.ReadsAhead()) allocate(ahead);
    } catch (const std::bad_alloc&) {
        decodes = false;
        ahead = {};
        allocate(current);
    }
    next = end = current.bytes.get();
    *end = '\0';
}

// The jobs of the slices and of the parts read ahead go first, however the stream ends: their
// groups come after what they write in the stream's members.
PointFileStream::~PointFileStream() = default;

// Waits for the slices still being decoded, which read the block and write their values, and
// forgets them.
void PointFileStream::FinishDecoding()
{
    for (std::size_t i = slice; i < sliceCount; ++i)
        platform::Threading::WorkerPool::Shared().WaitGivingTurns(sliceJobs[i]);
    sliceCount = slice = 0;
}

std::size_t PointFileStream::NextBlockSize()
{
    const std::size_t capacity = current.capacity;
    if (!decodes) return capacity;
    const std::size_t grown = kFirstBlock << std::min<std::size_t>(2 * blocksRead, 40);
    return std::min(capacity, grown);
}

bool PointFileStream::Refill()
{
    FinishDecoding();
    next = end = current.bytes.get();
    *end = '\0';
    if (ended) return false;
    // A long run of whitespace or zeros reads for a while without drawing anything.
    platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
    const std::size_t partSize = std::max<std::size_t>(sizes.slice, 64 << 10);
    std::size_t count;
    std::size_t asked;
    if (ahead.bytes) { // a regular file, read ahead on the workers
        if (!readingAhead) {
            aheadSize = NextBlockSize();
            file.StartReading(ahead.bytes.get(), aheadSize, partSize);
        }
        count = file.FinishReading();
        asked = aheadSize;
        readingAhead = false;
        std::swap(current, ahead);
    } else {
        asked = NextBlockSize();
        count = file.Read(current.bytes.get(), asked);
    }
    ++blocksRead;
    platform::Desktop::ReportProgress(file.BytesRead(), file.Size());
    next = current.bytes.get();
    end = next + count;
    *end = '\0';
    // An error ends the data like the end of the file; so does a regular file's short block.
    if (count == 0 || (ahead.bytes && count < asked)) ended = true;
    if (count == 0) return false;
    if (ahead.bytes && !ended) { // the next block is read meanwhile
        aheadSize = NextBlockSize();
        file.StartReading(ahead.bytes.get(), aheadSize, partSize);
        readingAhead = true;
    }
    if (decodes) SliceBlock();
    return true;
}

bool PointFileStream::Fail()
{
    failed = true;
    return false;
}

// Cuts the block from its first whitespace byte to just after its last into slices, at
// whitespace, and hands them to the workers to decode. The stream's own reads take the bytes
// before the first whitespace, and reach it exactly unless one fails: a token ends at the first
// byte that is not a digit, and a run of them holds no whitespace.
void PointFileStream::SliceBlock()
{
    const char* first = next;
    while (first != end && !IsWhitespace(*first))
        ++first;
    const char* last = end;
    while (last != first && !IsWhitespace(last[-1]))
        --last;
    if (first == end) return; // no whitespace: the stream reads the block alone

    const auto length = std::size_t(last - first);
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
        return;
    }
    std::int32_t* room = decodedValues.get();
    const char* begin = first;
    for (std::size_t i = 0; i < count; ++i) {
        const char* cut = i + 1 == count
            ? last
            : std::max<const char*>(begin, first + length * (i + 1) / count);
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
    slice = sliceCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Slice* const s = &slices[i];
        platform::Threading::WorkerPool::Shared().Submit(
            sliceJobs[i],
            [s](unsigned) {
                const Decoded decoded = DecodeSlice(s->begin, s->end, s->values);
                s->stop = decoded.stop;
                s->count = decoded.count;
            },
            platform::Threading::WorkerPool::Work::ComputeFirst);
        sliceCount = i + 1;
    }
}

// The next slice's values, once decoded; the stream's own reads go on where its decoding
// stopped.
void PointFileStream::TakeSlice()
{
    platform::Threading::WorkerPool::Shared().WaitGivingTurns(sliceJobs[slice]);
    const Slice& taken = slices[slice++];
    decoded = taken.values;
    decodedLimit = decoded + taken.count;
    next = const_cast<char*>(taken.stop);
}

PointFileStream& PointFileStream::Read(std::int32_t& target)
{
    if (failed) return *this;
    for (;;) {
        if (AtSlice()) {
            TakeSlice();
            if (decoded != decodedLimit) {
                target = *decoded++;
                return *this;
            }
            continue;
        }
        // Whitespace is skipped up to the next slice at most, which a read then takes.
        const char* const slicesBegin = slice < sliceCount ? slices[slice].begin : nullptr;
        while (IsWhitespace(*next) && next != slicesBegin)
            ++next;
        if (next == slicesBegin) continue;
        if (next != end) break;
        if (!Refill()) {
            Fail();
            return *this;
        }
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

    // Up to a sign and 12 digits, then a sentinel and room to load eight bytes.
    std::array<char, 16 + 8> text {};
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
