#include "drawing/BlockReader.h"

#include "platform/threading/LoopTurns.h"
#include "platform/threading/WaitGivingTurns.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawing {

using platform::Threading::OfferLoopTurn;
using platform::Threading::Step;

namespace {

// Read alone, a block stays in the core's own cache; read with workers, the first block is as
// small, so that the first values come at once, and each after it four times as large.
constexpr std::size_t kSmallBlock = 64 << 10;

int OpenForReading(const char* path, bool& regularFile, std::uint64_t& size)
{
    // Non-blocking, so that a FIFO without a writer opens at once and reads as empty.
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    regularFile = S_ISREG(status.st_mode);
    size = regularFile ? std::uint64_t(status.st_size) : 0;
    return descriptor;
}

// Reads up to `size` bytes of a regular file at `offset`; how many it read, fewer at the end of
// the file, 0 on an error.
std::size_t ReadAt(int descriptor, char* into, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count
            = ::pread(descriptor, into + done, size - done, off_t(offset + std::int64_t(done)));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += std::size_t(count);
    }
    return done;
}

// Reads what a pipe or a device has, up to `size` bytes. While a writer holds the pipe open
// with nothing to read yet, it waits, offering the loop its turns; 0 once the last writer has
// closed it, or on an error.
std::size_t ReadAsItComesGivingTurns(int descriptor, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, into, size);
        if (count >= 0) return std::size_t(count);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
        pollfd ready { descriptor, POLLIN, 0 };
        ::poll(&ready, 1, /*milliseconds*/ 4);
        OfferLoopTurn(Step::Wait);
    }
}

} // namespace

BlockReader::BlockReader(
    const char* path, Mode mode, Sizes sizes, platform::Threading::WorkerPool& workers)
    : workers(workers)
    , mode(mode)
    , sizes { std::max<std::size_t>(sizes.largestBlock, 1), std::max<std::size_t>(sizes.part, 1) }
{
    descriptor = OpenForReading(path, regularFile, size);
    if (descriptor < 0) return;
    try {
        AllocateBuffers();
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    buffers[0].bytes.Data()[0] = '\0';
}

// Left uninitialised: reading fills them.
void BlockReader::AllocateBuffers()
{
    auto allocate = [](Buffer& buffer, std::size_t capacity) {
        buffer.bytes = KeptBuffer::Take(BufferBytes(capacity));
        buffer.capacity = capacity;
    };
    if (mode == Mode::WithWorkers) {
        try {
            bufferCount = regularFile ? kBuffersReadingAhead : 1;
            for (std::size_t i = 0; i < bufferCount; ++i)
                allocate(buffers[i], sizes.largestBlock);
            return;
        } catch (const std::bad_alloc&) {
            for (Buffer& buffer : buffers)
                buffer = {};
            mode = Mode::Alone;
        }
    }
    bufferCount = 1;
    allocate(buffers[0], std::min(sizes.largestBlock, kSmallBlock));
}

BlockReader::~BlockReader()
{
    workers.Abandon(reading); // the parts read into a buffer, from the descriptor
    if (descriptor >= 0) ::close(descriptor);
}

std::size_t BlockReader::NextBlockSize() const
{
    if (mode == Mode::Alone) return buffers[0].capacity;
    const std::size_t grown = kSmallBlock << std::min<std::size_t>(2 * blocksRead, 40);
    return std::min(sizes.largestBlock, grown);
}

void BlockReader::StartReadingAhead(Buffer& into)
{
    aheadSize = NextBlockSize();
    const std::size_t count = (aheadSize + sizes.part - 1) / sizes.part;
    parts.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        Part* const part = &parts[i];
        part->wanted = std::min(sizes.part, aheadSize - i * sizes.part);
        char* const partInto = into.bytes.Data() + i * sizes.part;
        const std::int64_t at = offset + std::int64_t(i * sizes.part);
        workers.Submit(
            reading,
            [this, part, partInto, at](
                unsigned) { part->got = ReadAt(descriptor, partInto, part->wanted, at); },
            platform::Threading::Priority::First, platform::Threading::Runner::WorkersOnly);
    }
    readingAhead = true;
}

std::size_t BlockReader::FinishReadingAheadGivingTurns()
{
    platform::Threading::WaitGivingTurns(workers, reading);
    readingAhead = false;
    std::size_t total = 0;
    for (const Part& part : parts) {
        total += part.got;
        if (part.got < part.wanted) break;
    }
    return total;
}

bool BlockReader::NextBlockIn()
{
    if (!ReadsAhead() || !readingAhead) return true;
    return workers.WaitFor(reading, std::chrono::steady_clock::duration::zero());
}

std::span<char> BlockReader::NextBlockGivingTurns()
{
    if (descriptor < 0 || ended) return {};
    // A long run of whitespace or zeros reads for a while without drawing anything.
    OfferLoopTurn(Step::Large);
    Buffer& block = buffers[handedOut % bufferCount];
    std::size_t count;
    std::size_t asked;
    if (ReadsAhead()) {
        if (!readingAhead) StartReadingAhead(block);
        count = FinishReadingAheadGivingTurns();
        asked = aheadSize;
    } else {
        asked = NextBlockSize();
        count = regularFile ? ReadAt(descriptor, block.bytes.Data(), asked, offset)
                            : ReadAsItComesGivingTurns(descriptor, block.bytes.Data(), asked);
    }
    offset += std::int64_t(count);
    bytesRead += count;
    ++blocksRead;
    ++handedOut;
    block.bytes.Data()[count] = '\0';
    // An error ends the data like the end of the file; so does a block read ahead that came
    // short.
    if (count == 0 || (ReadsAhead() && count < asked)) ended = true;
    if (count == 0) return {};
    // The block after it is read meanwhile, into the buffer of the block given up.
    if (ReadsAhead() && !ended) StartReadingAhead(buffers[handedOut % bufferCount]);
    return { block.bytes.Data(), count };
}

} // namespace drawing
