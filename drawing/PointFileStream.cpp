#include "drawing/PointFileStream.h"

#include "drawing/Token.h"

#include "platform/contracts/Contract.h"

#include <algorithm>
#include <array>

namespace drawing {

namespace {

// Where a stream with no block points: a NUL byte, and room to load eight bytes.
constexpr char kNoBlock[Block::kPadding] = {};

// The mode the reader is asked for: with workers if there are any.
BlockReader::Mode ModeFor(const platform::Threading::WorkerPool& workers)
{
    return workers.Workers() > 0 ? BlockReader::Mode::WithWorkers : BlockReader::Mode::Alone;
}

BlockReader::Sizes ReaderSizes(PointFileStream::Sizes sizes)
{
    return { sizes.block, std::max<std::size_t>(sizes.slice, 256 << 10) };
}

// The largest block the reader hands out in its mode, which the values decoded from it are
// sized for.
std::size_t LargestBlock(BlockReader::Mode mode, PointFileStream::Sizes sizes)
{
    return BlockReader::BufferBytes(mode, sizes.block) - Block::kPadding;
}

} // namespace

std::vector<std::size_t> PointFileStream::BuffersAtOnce(Sizes sizes, unsigned workers)
{
    if (workers == 0) {
        constexpr auto alone = BlockReader::Mode::Alone;
        return { BlockReader::BufferBytes(alone, sizes.block),
            SlicesAhead::ValuesBytes(LargestBlock(alone, sizes), sizes.slice) };
    }
    const std::size_t block = BlockReader::BufferBytes(BlockReader::Mode::WithWorkers, sizes.block);
    const std::size_t values = SlicesAhead::ValuesBytes(sizes.block, sizes.slice);
    return { block, block, block, values, values, values };
}

PointFileStream::PointFileStream(Input input)
    : PointFileStream(input, Sizes {})
{
}

PointFileStream::PointFileStream(Input input, Sizes sizes)
    : PointFileStream(input, sizes, platform::Threading::WorkerPool::Shared())
{
}

PointFileStream::PointFileStream(Input input, Sizes sizes, platform::Threading::WorkerPool& workers)
    : sizes(sizes)
    , workers(workers)
    , file(input, ModeFor(workers), ReaderSizes(sizes), workers)
    , at(kNoBlock)
    , end(kNoBlock)
{
    failed = !file.IsOpen();
    // With no workers the slices' jobs run here as each block comes in: decoding a block in one
    // pass, 64 bytes at a time where the processor can, is faster than a read at a time.
    decodes = file.WithWorkers() || workers.Workers() == 0;
}

// The blocks' slices read the blocks' bytes and nothing of the reader's: they end first, each
// block with its own, and the reader's reads after them.
PointFileStream::~PointFileStream()
{
    next.reset();
    current = Block();
    DropKeptValues(/*givingTurns*/ false);
}

void PointFileStream::EndGivingTurns() noexcept
{
    failed = true;
    decoded = decodedLimit = nullptr;
    at = end = kNoBlock;
    next.reset();
    current.AwaitLeasesGivingTurns();
    current = Block();
    DropKeptValues(/*givingTurns*/ true);
    file.EndGivingTurns();
}

void PointFileStream::RetireCurrent()
{
    std::unique_ptr<Block::Decoded> lent = current.RetireLentValues();
    if (!lent) return;
    SEGDRAW_CONTRACT(keptCount < kValuesAtOnce, "no more values are out than BuffersAtOnce names");
    kept[keptCount++] = std::move(lent);
}

bool PointFileStream::RoomForValues()
{
    std::size_t left = 0;
    for (std::size_t i = 0; i < keptCount; ++i) {
        if (kept[i]->Values().Out())
            kept[left++] = std::move(kept[i]);
        else
            kept[i].reset(); // back to the keep
    }
    keptCount = left;
    const std::size_t held
        = std::size_t(current.HoldsValues()) + std::size_t(next && next->HoldsValues());
    return keptCount + held < kValuesAtOnce;
}

// The oldest kept were handed over first: their lines are drawn first.
void PointFileStream::WaitForRoomGivingTurns()
{
    while (!RoomForValues() && keptCount > 0)
        kept[0]->AwaitLeasesGivingTurns();
}

void PointFileStream::DropKeptValues(bool givingTurns) noexcept
{
    for (std::size_t i = 0; i < keptCount; ++i) {
        if (givingTurns) kept[i]->AwaitLeasesGivingTurns();
        kept[i].reset();
    }
    keptCount = 0;
}

bool PointFileStream::RefillGivingTurns()
{
    decoded = decodedLimit = nullptr;
    RetireCurrent();
    if (!next) {
        current = Block(); // before the next is read: alone, one block is out at a time
        TakeNextBlockGivingTurns();
    }
    current = std::move(*next);
    next.reset();
    if (current.Empty()) {
        at = end = kNoBlock;
        readError = file.ReadError();
        return false;
    }
    at = current.Begin();
    end = current.End();
    return true;
}

void PointFileStream::TakeNextBlockIfIn()
{
    if (!next && decodes && file.ReadsAhead() && file.NextBlockIn() && RoomForValues())
        TakeNextBlockGivingTurns();
}

// The stream's own reads take the bytes before a block's first whitespace, and reach it exactly
// unless one fails: a token ends at the first byte that is not a digit, and a run of them holds
// no whitespace.
void PointFileStream::TakeNextBlockGivingTurns()
{
    Block block = file.NextBlockGivingTurns();
    progress.Report(file.BytesRead(), file.Size());
    if (!block.Empty() && decodes) {
        WaitForRoomGivingTurns();
        // Without room to decode ahead, the stream reads alone from here on.
        if (!block.DecodeAhead(LargestBlock(file.ReadingMode(), sizes), sizes.slice, workers))
            decodes = false;
    }
    next = std::move(block);
}

PointFileStream& PointFileStream::Read(std::int32_t& target)
{
    if (failed) return *this;
    for (;;) {
        SlicesAhead* const slices = current.Slices();
        const char* const slice = slices ? slices->NextBegin() : nullptr;
        if (at == slice) { // the next slice's values, once decoded
            TakeNextBlockIfIn();
            const SlicesAhead::Decoded taken = slices->TakeGivingTurns();
            decoded = taken.values.data();
            decodedLimit = decoded + taken.values.size();
            at = taken.stop; // the stream's own reads go on where decoding stopped
            if (decoded != decodedLimit) {
                target = *decoded++;
                return *this;
            }
            continue;
        }
        // Whitespace is skipped up to the next slice at most, which a read then takes.
        while (IsWhitespace(*at) && at != slice)
            ++at;
        if (at == slice) continue;
        if (at != end) break;
        if (!RefillGivingTurns()) {
            failed = true;
            return *this;
        }
    }
    const Token token = TakeToken(at, end, /*more*/ MoreAfterThisBlock());
    if (token.kind == Token::Kind::Value) {
        at = token.next;
        target = token.value;
    } else if (token.kind == Token::Kind::Fails || !ReadAcrossBlocks(target)) {
        failed = true;
    }
    return *this;
}

// Rare (once a block at most), so it takes a byte at a time: the sign and the digits, with
// leading zeros dropped as they come, so that a token of any length fits the few bytes that a
// 32-bit value needs and one more. The grammar then takes them as one token. A run of zeros
// may be long; each block it reaches comes with its turn.
bool PointFileStream::ReadAcrossBlocks(std::int32_t& target)
{
    auto peek = [this]() -> int {
        if (at == end && !RefillGivingTurns()) return -1;
        return static_cast<unsigned char>(*at);
    };

    // Up to a sign and 12 digits, then a sentinel and room to load eight bytes.
    std::array<char, 16 + 8> text {};
    std::size_t length = 0;
    if (peek() == '+' || peek() == '-') text[length++] = *at++;
    const std::size_t firstDigit = length;
    for (int c = peek(); c >= 0 && IsDigit(char(c)); c = peek()) {
        ++at;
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
