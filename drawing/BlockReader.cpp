#include "drawing/BlockReader.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/WaitGivingTurns.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawing {

namespace {

// Read alone, a block stays in the core's own cache; read with workers, the first block is as
// small, so that the first values come at once, and each after it four times as large.
constexpr std::size_t kSmallBlock = 64 << 10;

struct Opened {
    int descriptor = -1;
    int error = 0; // why it is not open
    bool regularFile = false;
    std::uint64_t size = 0; // of a regular file, from the offset on
    std::int64_t offset = 0;
};

// A file by its name is opened non-blocking, so that a FIFO opens at once whether or not a
// writer has come; a descriptor is taken as it stands, its mode shared with whoever gave it.
Opened Open(Input input)
{
    Opened opened;
    const bool named = input.path != nullptr;
    const int descriptor = named ? ::open(input.path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                                 : input.descriptor;
    if (descriptor < 0) {
        opened.error = named ? errno : EBADF;
        return opened;
    }
    struct stat status { };
    const int error = ::fstat(descriptor, &status) != 0 ? errno
        : S_ISDIR(status.st_mode)                       ? EISDIR
                                                        : 0;
    if (error != 0) {
        if (named) ::close(descriptor);
        opened.error = error;
        return opened;
    }
    opened.descriptor = descriptor;
    opened.regularFile = S_ISREG(status.st_mode);
    if (opened.regularFile) {
        // A descriptor's file is read from where its holder left it.
        const off_t at = named ? 0 : ::lseek(descriptor, 0, SEEK_CUR);
        opened.offset = std::max<std::int64_t>(at, 0);
        opened.size = std::uint64_t(std::max<std::int64_t>(status.st_size - opened.offset, 0));
    }
    return opened;
}

struct ReadAtResult {
    std::size_t got;
    int error; // of the read that stopped it short, or 0
};

// Reads up to `size` bytes of a regular file at `offset`: how many it read before the end of the
// file or an error, and the error.
ReadAtResult ReadAt(int descriptor, char* into, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count
            = ::pread(descriptor, into + done, size - done, off_t(offset + std::int64_t(done)));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return { done, errno };
        if (count == 0) break;
        done += std::size_t(count);
    }
    return { done, 0 };
}

} // namespace

BlockReader::BlockReader(
    Input input, Mode mode, Sizes sizes, platform::Threading::WorkerPool& workers)
    : workers(workers)
    , mode(mode)
    , sizes { std::max<std::size_t>(sizes.largestBlock, 1), std::max<std::size_t>(sizes.part, 1) }
{
    const Opened opened = Open(input);
    descriptor = opened.descriptor;
    openError = opened.error;
    if (descriptor < 0) return;
    ownsDescriptor = input.path != nullptr;
    regularFile = opened.regularFile;
    size = opened.size;
    offset = opened.offset;
    try {
        reading = TakeBuffer(); // which tells whether there is memory to read with workers
    } catch (...) {
        if (ownsDescriptor) ::close(descriptor);
        throw;
    }
}

// The parts read into a buffer, from the descriptor: they end first.
BlockReader::~BlockReader()
{
    workers.Abandon(reads);
    if (descriptor >= 0 && ownsDescriptor) ::close(descriptor);
}

// One read may be waiting on slow storage (a network file system, a disk spun down): the window
// keeps its turns meanwhile.
void BlockReader::EndGivingTurns() noexcept
{
    workers.Drop(reads);
    try {
        platform::Threading::WaitGivingTurns(workers, reads);
    } catch (...) {
        // A read reports what it read, never an error.
    }
    readStarted = false;
    ended = true;
}

std::size_t BlockReader::BufferBytes(Mode mode, std::size_t largestBlock)
{
    return Block::BufferBytes(
        mode == Mode::WithWorkers ? largestBlock : std::min(largestBlock, kSmallBlock));
}

KeptBuffer BlockReader::TakeBuffer()
{
    if (mode == Mode::WithWorkers) {
        try {
            return KeptBuffer::Take(BufferBytes(mode, sizes.largestBlock));
        } catch (const std::bad_alloc&) {
            mode = Mode::Alone;
        }
    }
    return KeptBuffer::Take(BufferBytes(mode, sizes.largestBlock));
}

std::size_t BlockReader::NextBlockSize() const
{
    if (mode == Mode::Alone) return std::min(sizes.largestBlock, kSmallBlock);
    const std::size_t grown = kSmallBlock << std::min<std::size_t>(2 * blocksRead, 40);
    return std::min(sizes.largestBlock, grown);
}

void BlockReader::StartReading()
{
    SEGDRAW_CONTRACT(!readStarted, "a block is read once the one before is in");
    if (!reading) reading = TakeBuffer();
    readingSize = NextBlockSize();
    const std::size_t partSize = mode == Mode::WithWorkers ? sizes.part : readingSize;
    const std::size_t count = (readingSize + partSize - 1) / partSize;
    parts.assign(count, {});
    readStarted = true;
    for (std::size_t i = 0; i < count; ++i) {
        Part* const part = &parts[i];
        part->wanted = std::min(partSize, readingSize - i * partSize);
        char* const partInto = reading.Data() + i * partSize;
        const std::int64_t at = offset + std::int64_t(i * partSize);
        workers.Submit(
            reads,
            [this, part, partInto, at](unsigned) {
                const ReadAtResult read = ReadAt(descriptor, partInto, part->wanted, at);
                part->got = read.got;
                part->error = read.error;
            },
            platform::Threading::Priority::First, platform::Threading::Runner::WorkersOnly);
    }
}

std::size_t BlockReader::FinishReadingGivingTurns()
{
    platform::Threading::WaitGivingTurns(workers, reads);
    readStarted = false;
    std::size_t total = 0;
    for (const Part& part : parts) {
        total += part.got;
        if (part.got < part.wanted) {
            readError = part.error; // the data ends where this part stopped
            break;
        }
    }
    return total;
}

bool BlockReader::NextBlockIn()
{
    return !readStarted || workers.WaitFor(reads, std::chrono::steady_clock::duration::zero());
}

Block BlockReader::NextBlockGivingTurns()
{
    if (descriptor < 0 || ended) return {};
    std::size_t count;
    std::size_t asked;
    if (regularFile) {
        if (!readStarted) StartReading();
        asked = readingSize;
        count = FinishReadingGivingTurns();
    } else {
        if (!reading) reading = TakeBuffer();
        asked = NextBlockSize();
        const platform::Threading::DescriptorRead read
            = platform::Threading::ReadGivingTurns(descriptor, reading.Data(), asked);
        count = read.bytes;
        readError = read.error;
    }
    offset += std::int64_t(count);
    bytesRead += count;
    ++blocksRead;
    // An error ends the data like the end of the file; so does a block read ahead that came
    // short.
    if (count == 0 || (ReadsAhead() && count < asked)) ended = true;
    if (count == 0) return {};
    Block block(std::move(reading), count);
    // The block after it is read meanwhile, into a buffer of its own.
    if (ReadsAhead() && !ended) StartReading();
    return block;
}

} // namespace drawing
