#pragma once
// Where the limits of the process's control groups are: the directories of the cgroups that hold
// it, for one controller, in the unified hierarchy (cgroup v2) and in a v1 hierarchy that has that
// controller, found from /proc/self/cgroup at each call and from where each hierarchy is mounted
// (/proc/self/mountinfo, read once: it costs as much as the rest together). A container that
// mounts its own cgroup as the hierarchy's root sees its limits there. For the CPU quota and the
// memory limit (CpuQuota.h, MemoryCgroup.h). Free of Qt. Nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::Threading {

// Under `root` (the file system's root, "/"; a tree of the same shape elsewhere), the directories
// of the process's cgroups for `controller`, each hierarchy's own first and then its ancestors up
// to where the hierarchy is mounted: a limit of an ancestor holds too. None where there are no
// cgroups to see. Throws std::bad_alloc where there is no memory to read them with.
std::vector<std::string> CgroupDirectories(std::string_view root, std::string_view controller);

// The `word`th word (from 0) of a small file, as a number; none where it is "max" (no limit),
// negative (v1's -1, the same), not a number, or the file is not there.
std::optional<std::uint64_t> ReadCgroupNumber(const std::string& path, int word = 0);

} // namespace platform::Threading
