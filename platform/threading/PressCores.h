#pragma once
// The cores of a press: what holds a worker pool to the machine while a press runs, made where
// the press starts (the forms make one for every handler, segdraw-render for its render) and
// ended with it, on the pool's owner with no job at work. Free of Qt. Nothing else.
// - As it is made, the pool takes the threads the process may use now (WorkerPool::FitToTheCores):
//   its affinity, no more than its CPU quota, as either is at this press.
// - From the press's first turn of the message loop on (LoopTurns.h), each worker keeps a core
//   of its own (WorkerPool::CoresApart), so that a busy neighbour takes its share of one
//   worker's core rather than stacking two of the pool's threads on another. A press shorter
//   than a turn makes no system calls for that.

#include "platform/threading/LoopTurns.h"
#include "platform/threading/WorkerPool.h"

#include <optional>

namespace platform::Threading {

class PressCores {
public:
    explicit PressCores(WorkerPool& pool);
    PressCores(const PressCores&) = delete;
    PressCores& operator=(const PressCores&) = delete;

private:
    void HoldApart() noexcept;

    WorkerPool& pool;
    std::optional<WorkerPool::CoresApart> apart;
    TurnWork firstTurn;
};

} // namespace platform::Threading
