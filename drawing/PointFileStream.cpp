#include "drawing/PointFileStream.h"

#include "drawing/Token.h"

#include "platform/threading/LoopTurns.h"

#include <algorithm>
#include <array>

namespace drawing {

namespace {

// A run of digits across blocks offers the loop a turn this often.
constexpr std::size_t kDigitsBetweenTurns = 64 << 10;

// Where a stream with no block points: a NUL byte, and room to load eight bytes.
constexpr char kNoBlock[BlockReader::kPadding] = {};

// The mode the reader is asked for: with workers if there are any.
BlockReader::Mode ModeFor(const platform::Threading::WorkerPool& workers)
{
    return workers.Workers() > 0 ? BlockReader::Mode::WithWorkers : BlockReader::Mode::Alone;
}

} // namespace

std::vector<std::size_t> PointFileStream::BuffersAtOnce(Sizes sizes, unsigned workers)
{
    if (workers == 0)
        return { BlockReader::BufferBytes(std::min<std::size_t>(sizes.block, 64 << 10)) };
    const std::size_t block = BlockReader::BufferBytes(sizes.block);
    const std::size_t values = SlicesAhead::ValuesBytes(sizes.block, sizes.slice);
    return { block, block, block, values, values };
}

PointFileStream::PointFileStream(const char* path)
    : PointFileStream(path, Sizes {})
{
}

PointFileStream::PointFileStream(const char* path, Sizes sizes)
    : PointFileStream(path, sizes, platform::Threading::WorkerPool::Shared())
{
}

PointFileStream::PointFileStream(
    const char* path, Sizes sizes, platform::Threading::WorkerPool& workers)
    : file(path, ModeFor(workers), { sizes.block, std::max<std::size_t>(sizes.slice, 256 << 10) },
        workers)
    , slicesOne(sizes.block, sizes.slice, workers)
    , slicesTwo(sizes.block, sizes.slice, workers)
    , next(kNoBlock)
    , end(kNoBlock)
{
    failed = !file.IsOpen();
    decodes = file.WithWorkers();
}

// The slices' jobs read the blocks, which the reader owns: they end first.
PointFileStream::~PointFileStream()
{
    slicesOne.Abandon();
    slicesTwo.Abandon();
}

bool PointFileStream::RefillGivingTurns()
{
    slices->FinishGivingTurns();
    if (!nextTaken) TakeNextBlockGivingTurns();
    std::swap(slices, nextSlices);
    nextTaken = false;
    if (nextBlock.empty()) {
        next = end = kNoBlock;
        return false;
    }
    next = nextBlock.data();
    end = next + nextBlock.size();
    return true;
}

void PointFileStream::TakeNextBlockIfIn()
{
    if (!nextTaken && decodes && file.BlocksOut() == 2 && file.NextBlockIn())
        TakeNextBlockGivingTurns();
}

// Cuts the block from its first whitespace byte to just after its last into slices, at
// whitespace, and hands them to the workers to decode. The stream's own reads take the bytes
// before the first whitespace, and reach it exactly unless one fails: a token ends at the first
// byte that is not a digit, and a run of them holds no whitespace.
void PointFileStream::TakeNextBlockGivingTurns()
{
    const std::span<char> block = file.NextBlockGivingTurns();
    progress.Report(file.BytesRead(), file.Size());
    nextBlock = block;
    nextTaken = true;
    if (block.empty() || !decodes) return;
    const char* const blockEnd = block.data() + block.size();
    const char* first = block.data();
    while (first != blockEnd && !IsWhitespace(*first))
        ++first;
    const char* last = blockEnd;
    while (last != first && !IsWhitespace(last[-1]))
        --last;
    if (first == blockEnd) return; // no whitespace: the stream reads the block alone
    // Without room to decode ahead, the stream reads alone from here on.
    if (!nextSlices->Start(first, last)) decodes = false;
}

PointFileStream& PointFileStream::Read(std::int32_t& target)
{
    if (failed) return *this;
    for (;;) {
        const char* const slice = slices->NextBegin();
        if (next == slice) { // the next slice's values, once decoded
            TakeNextBlockIfIn();
            const SlicesAhead::Decoded taken = slices->TakeGivingTurns();
            decoded = taken.values.data();
            decodedLimit = decoded + taken.values.size();
            next = taken.stop; // the stream's own reads go on where decoding stopped
            if (decoded != decodedLimit) {
                target = *decoded++;
                return *this;
            }
            continue;
        }
        // Whitespace is skipped up to the next slice at most, which a read then takes.
        while (IsWhitespace(*next) && next != slice)
            ++next;
        if (next == slice) continue;
        if (next != end) break;
        if (!RefillGivingTurns()) {
            failed = true;
            return *this;
        }
    }
    const Token token = TakeToken(next, end, /*more*/ MoreAfterThisBlock());
    if (token.kind == Token::Kind::Value) {
        next = token.next;
        target = token.value;
    } else if (token.kind == Token::Kind::Fails || !ReadAcrossBlocks(target)) {
        failed = true;
    }
    return *this;
}

// Rare (once a block at most), so it takes a byte at a time: the sign and the digits, with
// leading zeros dropped as they come, so that a token of any length fits the few bytes that a
// 32-bit value needs and one more. The grammar then takes them as one token.
bool PointFileStream::ReadAcrossBlocks(std::int32_t& target)
{
    auto peek = [this]() -> int {
        if (next == end && !RefillGivingTurns()) return -1;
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
        if (++taken % kDigitsBetweenTurns == 0)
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
