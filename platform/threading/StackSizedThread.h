#pragma once
// A thread whose stack is as large as its caller says. A std::thread takes the process's
// default, 8 MiB on Linux, reserved in the address space whatever the thread needs; a worker
// that needs a few kilobytes is given a few hundred. Joined as a std::thread is: a thread must
// be joined before its object goes; its handle given, as a std::thread's is. Nothing else. Free
// of Qt.

#include <cstddef>
#include <functional>

#include <pthread.h>

namespace platform::Threading {

class StackSizedThread {
public:
    // Runs `body` on a new thread with a stack of `stackBytes` (or the system's least, if that
    // is larger). Throws std::system_error, as std::thread does, when it cannot be started.
    StackSizedThread(std::size_t stackBytes, std::function<void()> body);
    StackSizedThread(StackSizedThread&& other) noexcept;
    StackSizedThread& operator=(StackSizedThread&&) = delete;
    StackSizedThread(const StackSizedThread&) = delete;
    StackSizedThread& operator=(const StackSizedThread&) = delete;
    ~StackSizedThread();

    void join();
    // The thread's handle, for calls on it such as where it may run.
    pthread_t NativeHandle() const { return handle; }

private:
    pthread_t handle {};
    bool joinable = false;
};

} // namespace platform::Threading
