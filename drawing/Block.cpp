#include "drawing/Block.h"

#include "drawing/Token.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/WaitGivingTurns.h"

#include <new>
#include <utility>

namespace drawing {

Block::Decoded::Decoded(const char* first, const char* last, std::size_t largestBlock,
    std::size_t sliceSize, platform::Threading::WorkerPool& workers)
    : workers(workers)
    , slices(first, last, largestBlock, sliceSize, workers)
    , lender(workers.Meets())
{
}

// What draws the values may still be at it: the values, and the jobs that decode into them, go
// only after it.
Block::Decoded::~Decoded()
{
    if (lender.Out()) platform::Threading::AwaitLeases(workers, lender);
}

void Block::Decoded::AwaitLeasesGivingTurns()
{
    if (lender.Out()) platform::Threading::WaitGivingTurns(workers, lender);
}

Block::Block(KeptBuffer buffer, std::size_t size)
    : buffer(std::move(buffer))
    , size(size)
{
    this->buffer.Data()[size] = '\0';
}

// The slices' jobs read the bytes: they end first.
Block::~Block()
{
    decoded.reset();
}

Block::Block(Block&& other) noexcept
    : buffer(std::move(other.buffer))
    , size(std::exchange(other.size, 0))
    , decoded(std::move(other.decoded))
{
}

Block& Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        decoded.reset();
        buffer = std::move(other.buffer);
        size = std::exchange(other.size, 0);
        decoded = std::move(other.decoded);
    }
    return *this;
}

bool Block::DecodeAhead(
    std::size_t largestBlock, std::size_t sliceSize, platform::Threading::WorkerPool& workers)
{
    const char* first = Begin();
    while (first != End() && !IsWhitespace(*first))
        ++first;
    if (first == End()) return true;
    const char* last = End();
    while (!IsWhitespace(last[-1]))
        --last;
    try {
        decoded = std::make_unique<Decoded>(first, last, largestBlock, sliceSize, workers);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

platform::Threading::Lease Block::LendValues()
{
    SEGDRAW_CONTRACT(decoded != nullptr, "values are lent by a block with slices");
    return decoded->Values().Lend();
}

// With every slice taken, no job of theirs reads the bytes any more: the values alone outlive
// the block.
std::unique_ptr<Block::Decoded> Block::RetireLentValues()
{
    if (!decoded || !decoded->Values().Out()) {
        decoded.reset();
        return nullptr;
    }
    SEGDRAW_CONTRACT(decoded->Slices().NextBegin() == nullptr,
        "a block's values outlive it only once every slice is taken");
    return std::move(decoded);
}

void Block::AwaitLeasesGivingTurns()
{
    if (decoded) decoded->AwaitLeasesGivingTurns();
}

} // namespace drawing
