/*
 * Ties the life of a block's bytes to the jobs that decode them, and picks the span those jobs may
 * take.
 */
#include "drawing/Block.h"

#include "drawing/Token.h"

#include <new>
#include <utility>

namespace drawing {

Block::Block(KeptBuffer buffer, std::size_t size)
    : buffer(std::move(buffer))
    , size(size)
{
    this->buffer.Data()[size] = '\0';
}

// The slices' jobs read the bytes: they end first.
Block::~Block()
{
    slices.reset();
}

Block::Block(Block&& other) noexcept
    : buffer(std::move(other.buffer))
    , size(std::exchange(other.size, 0))
    , slices(std::move(other.slices))
{
}

Block& Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        // The old jobs end before the next line gives back the buffer they read.
        slices.reset();
        buffer = std::move(other.buffer);
        size = std::exchange(other.size, 0);
        slices = std::move(other.slices);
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
    // Needs no bounds test, since the whitespace at `first` stops it. For "12 34 5", `first` is at
    // 2 and `last` ends at 6, so " 34 " is decoded ahead.
    const char* last = End();
    while (!IsWhitespace(last[-1]))
        --last;
    try {
        slices = std::make_unique<SlicesAhead>(first, last, largestBlock, sliceSize, workers);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace drawing
