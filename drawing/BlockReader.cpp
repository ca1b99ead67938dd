#include "drawing/BlockReader.h"

#include "platform/threading/LoopTurns.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawing {

namespace {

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
std::size_t ReadAsItComes(int descriptor, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, into, size);
        if (count >= 0) return std::size_t(count);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
        pollfd ready { descriptor, POLLIN, 0 };
        ::poll(&ready, 1, /*milliseconds*/ 4);
        platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
    }
}

} // namespace

BlockReader::BlockReader(const char* path)
    : file { OpenForReading(path, regularFile, size) }
{
}

BlockReader::Descriptor::~Descriptor()
{
    if (descriptor >= 0) ::close(descriptor);
}

std::size_t BlockReader::Read(char* into, std::size_t size)
{
    if (file.descriptor < 0) return 0;
    if (!regularFile) return ReadAsItComes(file.descriptor, into, size);
    const std::size_t count = ReadAt(file.descriptor, into, size, offset);
    offset += std::int64_t(count);
    return count;
}

void BlockReader::StartReading(char* into, std::size_t size, std::size_t partSize)
{
    const std::size_t count = (size + partSize - 1) / partSize;
    parts.assign(count, {});
    platform::Threading::WorkerPool& workers = platform::Threading::WorkerPool::Shared();
    for (std::size_t i = 0; i < count; ++i) {
        Part* const part = &parts[i];
        part->wanted = std::min(partSize, size - i * partSize);
        char* const partInto = into + i * partSize;
        const std::int64_t at = offset + std::int64_t(i * partSize);
        workers.Submit(
            reading,
            [this, part, partInto, at](
                unsigned) { part->got = ReadAt(file.descriptor, partInto, part->wanted, at); },
            platform::Threading::WorkerPool::Work::Read);
    }
}

std::size_t BlockReader::FinishReading()
{
    platform::Threading::WorkerPool::Shared().WaitGivingTurns(reading);
    std::size_t total = 0;
    for (const Part& part : parts) {
        total += part.got;
        if (part.got < part.wanted) break;
    }
    parts.clear();
    offset += std::int64_t(total);
    return total;
}

} // namespace drawing
