// Reads of the point file made slow, as from slow storage (a network file system, a disk that
// spins up), for the end-to-end tests: preloaded into a program (LD_PRELOAD), it has every pread
// of a file named body.txt at or past an offset wait first, and makes a file, if named, as the
// first of them begins, so that a test knows whether one did.
//   SEGDRAW_SLOW_READS=OFFSET:MILLISECONDS [SEGDRAW_SLOW_READS_BEGUN=FILE]
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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

template <class Read> Read Next(const char* name)
{
    return reinterpret_cast<Read>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t pread(int descriptor, void* into, size_t size, off_t offset)
{
    static const auto read = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    WaitIfSlowed(descriptor, offset);
    return read(descriptor, into, size, offset);
}

extern "C" ssize_t pread64(int descriptor, void* into, size_t size, off64_t offset)
{
    static const auto read = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    WaitIfSlowed(descriptor, offset);
    return read(descriptor, into, size, offset);
}
