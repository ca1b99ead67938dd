#pragma once
// Memory faulted in before its first use. A page the system gives costs a fault the first time
// it is written, a few microseconds, and many threads faulting at once wait on each other: the
// large buffers of a press are touched while the window waits for its first click. Free of Qt.
// Nothing else.

#include <cstddef>

namespace platform::Threading {

// Has the system give the pages of `memory` now, as written ones (their contents stay as they
// are), so that their first use costs no faults.
void TouchPages(void* memory, std::size_t size) noexcept;

} // namespace platform::Threading
