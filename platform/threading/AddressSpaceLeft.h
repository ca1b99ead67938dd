#pragma once
// How much more address space the process may map under a limit on it (RLIMIT_AS, which counts
// every mapping: stacks, heaps, files, images), so that memory taken only to go faster can be
// left untaken where the window needs it. Free of Qt. Nothing else.

#include <cstddef>
#include <optional>

namespace platform::Threading {

// The limit less what the process has mapped now; none without a limit.
std::optional<std::size_t> AddressSpaceLeft();

} // namespace platform::Threading
