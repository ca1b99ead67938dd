#include "drawing/BlockReader.h"

#include "platform/threading/WorkerPool.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawing {

namespace {

int OpenForReading(const char* path, bool& regularFile)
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
    return descriptor;
}

// Reads up to `size` bytes at `offset`, or from where the descriptor is when offset < 0; how
// many it read, 0 at the end of the data or on an error.
std::size_t ReadSome(int descriptor, char* into, std::size_t size, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = offset < 0
            ? ::read(descriptor, into + done, size - done)
            : ::pread(descriptor, into + done, size - done, off_t(offset + std::int64_t(done)));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += std::size_t(count);
        if (offset < 0) break; // a pipe gives what it has: take it
    }
    return done;
}

} // namespace

BlockReader::BlockReader(const char* path)
    : descriptor(OpenForReading(path, regularFile))
{
}

BlockReader::~BlockReader()
{
    if (descriptor >= 0) ::close(descriptor);
}

std::size_t BlockReader::Read(char* into, std::size_t size, std::size_t partSize)
{
    if (descriptor < 0) return 0;
    if (!regularFile) return ReadSome(descriptor, into, size, -1);
    // A block of one part is read here: handing it over would only add the wait.
    const std::size_t count = partSize > 0 && size > partSize
        ? ReadInParts(into, size, partSize)
        : ReadSome(descriptor, into, size, offset);
    offset += std::int64_t(count);
    return count;
}

std::size_t BlockReader::ReadInParts(char* into, std::size_t size, std::size_t partSize)
{
    const std::size_t count = (size + partSize - 1) / partSize;
    struct alignas(64) Part {
        std::size_t wanted, got;
    };
    std::vector<Part> parts(count);
    platform::Threading::WorkerPool& workers = platform::Threading::WorkerPool::Shared();
    platform::Threading::WorkerPool::Group group;
    for (std::size_t i = 0; i < count; ++i) {
        Part* const part = &parts[i];
        part->wanted = std::min(partSize, size - i * partSize);
        char* const partInto = into + i * partSize;
        const std::int64_t at = offset + std::int64_t(i * partSize);
        workers.Submit(group, [this, part, partInto, at](unsigned) {
            part->got = ReadSome(descriptor, partInto, part->wanted, at);
        });
    }
    workers.WaitGivingTurns(group);
    std::size_t total = 0;
    for (const Part& part : parts) {
        total += part.got;
        if (part.got < part.wanted) break;
    }
    return total;
}

} // namespace drawing
