#include "platform/threading/WarmUp.h"

#include "platform/contracts/Contract.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace platform::Threading {

namespace {

// Static WarmUps register before main, in an order between files that is not known: the list
// lives in a function's own static, there whenever the first of them comes, and holds what
// they register rather than the objects themselves, which belong to other files.
struct Registered {
    void (*works[WarmUp::kMostWarmUps])() = {};
    int count = 0;
    bool ran = false;
};

Registered& Warmups()
{
    static Registered registered;
    return registered;
}

} // namespace

WarmUp::WarmUp(void (*work)()) noexcept
{
    Registered& registered = Warmups();
    SEGDRAW_CONTRACT(registered.count < kMostWarmUps, "room for every warm-up");
    if (registered.count < kMostWarmUps) registered.works[registered.count++] = work;
}

void RunWarmUps() noexcept
{
    Registered& registered = Warmups();
    if (registered.ran) return;
    registered.ran = true;
    for (int i = 0; i < registered.count; ++i) {
        try {
            registered.works[i]();
        } catch (...) {
        }
    }
}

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
