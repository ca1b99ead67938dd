#pragma once
// How much more memory the process's cgroups let it take (cgroup v2's memory.max less
// memory.current, v1's memory.limit_in_bytes less memory.usage_in_bytes), as a container given
// so much memory has: past it the system takes memory back, and ends the process when it cannot.
// Free of Qt. Nothing else.

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform::Threading {

// The least that the process's cgroup and its ancestors leave, each its limit less what it holds;
// none without a limit, nothing where there is no
// memory to read them with. `root` as in Cgroups.h.
std::optional<std::size_t> MemoryCgroupLeft(std::string_view root = "/") noexcept;

} // namespace platform::Threading
