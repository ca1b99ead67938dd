#pragma once
// The one wait of long work on the window's thread: the only place, besides the drawing
// context's offer after each line (Graphics.h), from which the message loop gets its turns
// (LoopTurns.h). Free of Qt.
//
// Every wait offers a turn first, whether or not it then has to wait, so that long work made of
// waits that never wait (a large file read ahead, whose blocks are always in) still gives its
// turns; then one every few milliseconds: one that shows what is ready (Step::Wait) once there
// was nothing to do but wait. A wait for jobs is the worker pool's own wait, through the one
// place where the owner meets its workers (Meeting.h), which lets the workers go when held up.
//
// Both calls wait, and may take turns while they do.

#include "platform/threading/Leases.h"
#include "platform/threading/WorkerPool.h"

namespace platform::Threading {

// Until every job of the group has run; its first error is rethrown. Meanwhile jobs that a
// caller may run, of this group first and then of any, run here one at a time.
void WaitGivingTurns(WorkerPool& pool, JobGroup& group);
// Until every lease of `lender` has ended (Leases.h); meanwhile jobs that a caller may run, of any
// group, run here one at a time.
void WaitGivingTurns(WorkerPool& pool, const Lender& lender);

struct DescriptorRead {
    std::size_t bytes; // 0 at the end of the data, or on an error
    int error; // the read's errno value, or 0
};
// Reads what the descriptor has, up to `size` bytes, as soon as it has any: for a pipe, whose
// writer may be slow or not have come yet. The descriptor may block or not: it is read once
// it is ready. A FIFO's data ends when its last writer closes it, after one has come.
DescriptorRead ReadGivingTurns(int descriptor, char* into, std::size_t size);

} // namespace platform::Threading
