#pragma once
// A small address space for the child of a death test, where a press or the pool must meet the
// limits of a small machine (threads whose stacks cannot be had, buffers that cannot be made).

#include <cstddef>

namespace testing_support {

// Limits the process's address space to what it holds now and `room` bytes more; ends the
// process with code 2 where the limit cannot be set.
void LimitAddressSpace(std::size_t room);
// Lifts the limit again, so that the child has room to look at what it did.
void LiftAddressSpaceLimit();

} // namespace testing_support
