#pragma once
// How many cores the process may keep busy: those of its affinity, and no more than a CPU quota
// of its cgroups allows (cgroup v2's cpu.max, v1's cpu.cfs_quota_us over cpu.cfs_period_us), as a
// container allowed so many CPUs has. Past the quota, a thread more only waits for the next
// period, and its work becomes wall time. Read anew at each call, so that a change of either shows
// at the next. Free of Qt. Nothing else.

#include <optional>
#include <string_view>

namespace platform::Threading {

// The cores the strictest quota of the process's cgroup and its ancestors allows, rounded up
// (1.5 CPUs keep two cores busy part of the time); none without a quota. `root` as in Cgroups.h.
std::optional<unsigned> CpuQuotaCores(std::string_view root = "/") noexcept;

// The cores of the calling thread's affinity, no more than the quota's: at least 1.
unsigned CoresToUse() noexcept;

} // namespace platform::Threading
