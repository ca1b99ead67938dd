// Reads of the point file made slow, as from slow storage (a network file system, a disk that
// spins up), or failing, as from a disk with a bad sector, for the end-to-end tests and the
// tests of a failed read: preloaded into a program (LD_PRELOAD), it changes every pread of a file
// named body.txt in any of three ways.
// - SEGDRAW_SLOW_READS=OFFSET:MILLISECONDS: each read at or past the offset waits that long first,
//   and makes a file, if SEGDRAW_SLOW_READS_BEGUN names one, as the first of them begins, so that
//   a test knows whether one did.
// - SEGDRAW_READ_RATE=BYTES_PER_SECOND: storage of that speed, which the reads take in turns, each
//   as long as its bytes take, however many threads read at once. A file then takes at least its
//   size over the speed to read, on a machine of any speed: a press on it lasts so long however
//   fast the machine draws.
// - SEGDRAW_FAILING_READS=OFFSET: each read at or past the offset fails with EIO, one that reaches
//   it coming short of it. The offset is read at every pread, so that a test in the process may
//   set it, or unset it, as it goes.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
    long long bytesPerSecond = 0; // storage of no set speed
};

const Slowness& Configured()
{
    static const Slowness slowness = [] {
        Slowness parsed;
        if (const char* setting = std::getenv("SEGDRAW_SLOW_READS"))
            std::sscanf(setting, "%lld:%ld", &parsed.from, &parsed.milliseconds);
        if (const char* setting = std::getenv("SEGDRAW_READ_RATE"))
            std::sscanf(setting, "%lld", &parsed.bytesPerSecond);
        return parsed;
    }();
    return slowness;
}

constexpr long long kNanoseconds = 1'000'000'000;

long long Now()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * kNanoseconds + now.tv_nsec;
}

// When the storage of a set speed has finished the reads given it so far.
std::atomic<long long> storageFreeAt { 0 };

// A read of `bytes` takes its turn on the storage: it ends as long after the reads before it
// as its bytes take.
void TakeTurnOnStorage(ssize_t bytes)
{
    const long long rate = Configured().bytesPerSecond;
    if (rate <= 0 || bytes <= 0) return;
    const long long takes = (long long)(double(bytes) * double(kNanoseconds) / double(rate));
    const long long now = Now();
    long long free = storageFreeAt.load();
    long long done;
    do
        done = std::max(now, free) + takes;
    while (!storageFreeAt.compare_exchange_weak(free, done));
    const timespec until { time_t(done / kNanoseconds), long(done % kNanoseconds) };
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) { }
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

void WaitIfSlowed(long long offset)
{
    const Slowness& slowness = Configured();
    if (slowness.from < 0 || offset < slowness.from) return;
    if (const char* begun = std::getenv("SEGDRAW_SLOW_READS_BEGUN")) {
        const int marker = ::open(begun, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0) ::close(marker);
    }
    const timespec wait { slowness.milliseconds / 1000, (slowness.milliseconds % 1000) * 1000000 };
    ::nanosleep(&wait, nullptr);
}

// How much of a read that begins at `offset` is left before the failing offset: all of `size`
// without one, or -1 where the read fails.
long long BeforeFailing(long long offset, size_t size)
{
    const char* const setting = std::getenv("SEGDRAW_FAILING_READS");
    if (!setting) return (long long)size;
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
    if (!OfThePointFile(descriptor)) return read(descriptor, into, size, offset);
    WaitIfSlowed(offset);
    const long long before = BeforeFailing(offset, size);
    if (before < 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t count = read(descriptor, into, size_t(before), offset);
    const int error = errno;
    TakeTurnOnStorage(count);
    errno = error;
    return count;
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
