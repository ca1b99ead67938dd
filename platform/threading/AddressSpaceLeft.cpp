#include "platform/threading/AddressSpaceLeft.h"

#include "platform/threading/MemoryCgroup.h"

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::Threading {

namespace {

// The pages mapped now, the first field of /proc/self/statm; 0 if it cannot be read. Nothing
// is allocated: memory may be what is short.
unsigned long long PagesMapped()
{
    char text[64] = {};
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    const ssize_t count = ::read(file, text, sizeof text - 1);
    ::close(file);
    return count > 0 ? std::strtoull(text, nullptr, 10) : 0;
}

} // namespace

std::optional<std::size_t> AddressSpaceLeft()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const unsigned long long mapped
        = PagesMapped() * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    // Not known, or all taken: as if nothing were left.
    if (mapped == 0 || mapped >= limit.rlim_cur) return std::size_t(0);
    return std::size_t(limit.rlim_cur - mapped);
}

std::optional<std::size_t> MemoryLeft()
{
    const std::optional<std::size_t> addressSpace = AddressSpaceLeft();
    const std::optional<std::size_t> cgroup = MemoryCgroupLeft();
    if (addressSpace && cgroup) return std::min(*addressSpace, *cgroup);
    return addressSpace ? addressSpace : cgroup;
}

} // namespace platform::Threading
