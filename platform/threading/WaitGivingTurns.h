#pragma once
// The worker pool's wait for waits that may last, such as for reading a file: the one part of
// the threading that knows of the message loop's turns. Free of Qt.

#include "platform/threading/WorkerPool.h"

namespace platform::Threading {

// Until every job of the group has run; its first error is rethrown. Meanwhile jobs that a
// caller may run, of this group first and then of any, run here one at a time, and between
// them, and every few milliseconds while there is none, the message loop is offered a turn: one
// that shows what is ready, once there was nothing to run.
void WaitGivingTurns(WorkerPool& pool, JobGroup& group);

} // namespace platform::Threading
