// Reads of the point file made slow, as from slow storage (a network file system, a disk that
// spins up), or failing, as from a disk with a bad sector, for the end-to-end tests and the
// tests of a failed read: preloaded into a program (LD_PRELOAD), it has every pread of a file
// named body.txt at or past an offset wait first, and makes a file, if named, as the first of
// them begins, so that a test knows whether one did; and every pread of it at or past another
// offset fail with EIO, one that reaches that offset coming short of it. The failing offset is
// read at every pread, so that a test in the process may set it, or unset it, as it goes.
//   SEGDRAW_SLOW_READS=OFFSET:MILLISECONDS [SEGDRAW_SLOW_READS_BEGUN=FILE]
//   SEGDRAW_FAILING_READS=OFFSET
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/types.h>

namespace {

struct Slowness {
    long long from = -1; // no read is slowed
    long milliseconds = 0;
};

const Slowness& Configured()
{
    static const Slowness slowness = [] {
        Slowness parsed;
        if (const char* setting = std::getenv("SEGDRAW_SLOW_READS"))
            std::sscanf(setting, "%lld:%ld", &parsed.from, &parsed.milliseconds);
        return parsed;
    }();
    return slowness;
}

bool OfThePointFile(int descriptor)
{
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    const char* const name = std::strrchr(target, '/');
    return name && std::strcmp(name, "/body.txt") == 0;
}

void WaitIfSlowed(int descriptor, long long offset)
{
    const Slowness& slowness = Configured();
    if (slowness.from < 0 || offset < slowness.from || !OfThePointFile(descriptor)) return;
    if (const char* begun = std::getenv("SEGDRAW_SLOW_READS_BEGUN")) {
        const int marker = ::open(begun, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0) ::close(marker);
    }
    const timespec wait { slowness.milliseconds / 1000, (slowness.milliseconds % 1000) * 1000000 };
    ::nanosleep(&wait, nullptr);
}

// How much of a read that begins at `offset` is left before the failing offset: all of `size`
// without one, or -1 where the read fails.
long long BeforeFailing(int descriptor, long long offset, size_t size)
{
    const char* const setting = std::getenv("SEGDRAW_FAILING_READS");
    if (!setting || !OfThePointFile(descriptor)) return (long long)size;
    const long long from = std::atoll(setting);
    if (offset >= from) return -1;
    return offset + (long long)size > from ? from - offset : (long long)size;
}

template <class Read> Read Next(const char* name)
{
    return reinterpret_cast<Read>(::dlsym(RTLD_NEXT, name));
}

template <class Read, class Offset>
ssize_t SlowedOrFailing(Read read, int descriptor, void* into, size_t size, Offset offset)
{
    WaitIfSlowed(descriptor, offset);
    const long long before = BeforeFailing(descriptor, offset, size);
    if (before < 0) {
        errno = EIO;
        return -1;
    }
    return read(descriptor, into, size_t(before), offset);
}

} // namespace

extern "C" ssize_t pread(int descriptor, void* into, size_t size, off_t offset)
{
    static const auto read = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return SlowedOrFailing(read, descriptor, into, size, offset);
}

extern "C" ssize_t pread64(int descriptor, void* into, size_t size, off64_t offset)
{
    static const auto read = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return SlowedOrFailing(read, descriptor, into, size, offset);
}
