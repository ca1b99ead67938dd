#pragma once
// Jobs whose end a caller waits for together, and the first error one of them raised. The group
// is the caller's handle; what it counts is the worker pool's, kept under the pool's lock and
// touched by the pool alone (WorkerPool.h). Its end, however the scope that holds it ends, drops
// its jobs that have not started and waits for those running, which may use what the scope
// holds. Free of Qt.
//
// Calls that can wait: its end, for its running jobs, through the pool's wait (WorkerPool.h).

#include <cstddef>
#include <exception>
#include <utility>

namespace platform::Threading {

class WorkerPool;

class JobGroup {
public:
    JobGroup() = default;
    ~JobGroup();
    JobGroup(const JobGroup&) = delete;
    JobGroup& operator=(const JobGroup&) = delete;

private:
    friend class WorkerPool;

    // The pool's, with its lock held, all of them.
    void Added() { ++outstanding; }
    void Ended() { --outstanding; }
    bool Done() const { return outstanding == 0; }
    // A job of the group raised `error`; the first one is kept for the wait.
    void Failed(std::exception_ptr error)
    {
        if (!firstError) firstError = std::move(error);
    }
    std::exception_ptr TakeError() { return std::exchange(firstError, nullptr); }

    WorkerPool* pool = nullptr; // the pool of its jobs, from the first on
    std::size_t outstanding = 0; // queued or running
    std::exception_ptr firstError;
};

} // namespace platform::Threading
