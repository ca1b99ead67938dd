#pragma once
// Where a worker pool's workers run while long work lasts: each on a core of its own, from those
// the owner's thread may run on, the owner's thread left free to go where there is room. A worker
// that sleeps between jobs is woken on the core its waker runs on, so left to itself the system
// stacks two of the pool's threads on one core while a busy neighbour keeps another to itself;
// threads that never sleep, as the every-core floor's, stay spread. The worker pool's private
// helper, called by its owner. Free of Qt.

#include "platform/threading/StackSizedThread.h"

#include <cstddef>
#include <span>
#include <vector>

namespace platform::Threading {

// The cores for `workers` workers, one each, in order, from `allowed` (the cores the owner may
// run on) less `ownersCore` (the one it runs on now); none when there are too few for each
// worker and the owner to have one of its own.
std::vector<int> CoresOfTheirOwn(std::span<const int> allowed, int ownersCore, std::size_t workers);

// Puts each thread on a core of its own, from those the calling thread may run on now; where
// there are too few, on all of them, so that none runs where the caller may not. Whether each
// has one of its own. A thread the system will not move stays where it was.
bool KeepCoresApart(std::span<const StackSizedThread> threads) noexcept;

// Puts each thread on every core the calling thread may run on now.
void LetCoresGo(std::span<const StackSizedThread> threads) noexcept;

} // namespace platform::Threading
