#pragma once
// How much more address space the process may map under a limit on it (RLIMIT_AS, which counts
// every mapping: stacks, heaps, files, images), so that memory taken only to go faster can be
// left untaken where the window needs it; and what a memory cgroup leaves (MemoryCgroup.h), which
// the program budgets the same way. Free of Qt. Nothing else.

#include <cstddef>
#include <optional>

namespace platform::Threading {

// The limit less what the process has mapped now; none without a limit.
std::optional<std::size_t> AddressSpaceLeft();

// The least of what the address space and the memory cgroups leave; none without either limit.
// What the process takes ahead is budgeted against it.
std::optional<std::size_t> MemoryLeft();

} // namespace platform::Threading
