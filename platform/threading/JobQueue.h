#pragma once
// The order in which a worker pool's jobs start, and which of them a caller that waits may take
// on: a queue and nothing else, with no thread and no lock of its own. It is the pool's private
// helper, kept under the pool's lock (WorkerPool.h), and apart so that its order can be tested
// alone.
// - Jobs start by their priority (Priority::First, then Next, then InTurn), each priority in the
//   order queued. A worker takes the first job there is.
// - A caller takes only jobs that a caller may run (Runner::AnyThread, not those that may block
//   on storage), by the same order: of a group it names, only that group's; with no group named,
//   any.
// Free of Qt.
//
// Calls that can wait: none; its lock is the pool's.

#include "platform/threading/JobGroup.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace platform::Threading {

// Which thread runs a job: a worker, 0 to Workers() - 1, or the pool's owner, Workers().
using Job = std::function<void(unsigned thread)>;

enum class Priority {
    InTurn, // after the jobs queued before it
    Next, // its result is needed next: ahead of the jobs queued in turn
    First, // what the jobs needed next wait for, such as the file they decode: before every other
};

enum class Runner {
    AnyThread, // computes, and ends in a time its work sets: a caller that waits may run it
    WorkersOnly, // may wait on storage (a slow disk, a network file system): never on a caller
};

struct QueuedJob {
    JobGroup* group;
    Job job;
    Runner runner;
};

class JobQueue {
public:
    // Leaves `queued` whole if it throws (no memory).
    void Push(QueuedJob&& queued, Priority priority);
    std::optional<QueuedJob> TakeForWorker();
    // A job the waiting caller may run: the group's if there is one, or any if `group` is null.
    std::optional<QueuedJob> TakeForCaller(const JobGroup* group);
    // Removes the group's jobs; how many there were.
    std::size_t Drop(const JobGroup& group);

    bool Empty() const { return Size() == 0; }
    std::size_t Size() const;

private:
    // By priority, the first first.
    std::array<std::deque<QueuedJob>, 3> queues;
};

} // namespace platform::Threading
