/*
 * Turns CPU quotas and thread affinity into a count of cores. CoresToUse asks CpuQuotaCores, which
 * puts the numbers of each cgroup directory through Cores and keeps the smallest result. Nothing
 * is kept here between calls.
 */
#include "platform/threading/CpuQuota.h"

#include "platform/threading/Cgroups.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sched.h>

namespace platform::Threading {

namespace {

// Cores for `quota` microseconds of CPU time in each `period`, rounded up.
std::optional<unsigned> Cores(std::optional<std::uint64_t> quota, std::optional<std::uint64_t> period)
{
    if (!quota || !period || *period == 0) return std::nullopt;
    // 150000 over 100000 gives 249999 / 100000 = 2; a quota of 0 gives 0, raised to 1.
    const std::uint64_t cores = std::max<std::uint64_t>(1, (*quota + *period - 1) / *period);
    return unsigned(std::min<std::uint64_t>(cores, CPU_SETSIZE));
}

} // namespace

std::optional<unsigned> CpuQuotaCores(std::string_view root) noexcept
{
    try {
        std::optional<unsigned> strictest;
        for (const std::string& directory : CgroupDirectories(root, "cpu")) {
            // v2: "QUOTA PERIOD" or "max PERIOD"; v1: a file each, -1 for none.
            std::optional<unsigned> cores = Cores(ReadCgroupNumber(directory + "/cpu.max", 0),
                ReadCgroupNumber(directory + "/cpu.max", 1));
            // Under v2's "max" this finds no v1 files either, and the directory sets no limit.
            if (!cores)
                cores = Cores(ReadCgroupNumber(directory + "/cpu.cfs_quota_us"),
                    ReadCgroupNumber(directory + "/cpu.cfs_period_us"));
            if (cores && (!strictest || *cores < *strictest)) strictest = cores;
        }
        return strictest;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

unsigned CoresToUse() noexcept
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, one core is assumed, and no quota raises that.
    const unsigned affinity
        = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(std::max(1, CPU_COUNT(&set))) : 1;
    const std::optional<unsigned> quota = CpuQuotaCores();
    return quota ? std::min(affinity, *quota) : affinity;
}

} // namespace platform::Threading
