#include "platform/threading/TouchPages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace platform::Threading {

void TouchPages(void* memory, std::size_t size) noexcept
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = std::uintptr_t(memory);
    const auto to = from + size;
    const std::uintptr_t first = (from + page - 1) / page * page; // whole pages alone
    const std::uintptr_t last = to / page * page;
#ifdef MADV_POPULATE_WRITE
    // One call for all of them, where the kernel has it (Linux 5.14 on).
    if (last > first
        && madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // A write of what is there, a byte a page, faults each in.
    auto* const bytes = static_cast<volatile unsigned char*>(memory);
    for (std::uintptr_t at = first; at < last; at += page)
        bytes[at - from] = bytes[at - from];
}

} // namespace platform::Threading
