/*
 * Starts a pthread with a chosen stack size and otherwise follows std::thread's rule that a thread
 * is joined before its object ends. The body crosses pthread_create's void pointer as a
 * std::function on the heap, owned by the constructor until the thread exists and by RunBody from
 * then on.
 */
#include "platform/threading/StackSizedThread.h"

#include <algorithm>
#include <exception>
#include <limits.h>
#include <memory>
#include <system_error>
#include <utility>

namespace platform::Threading {

namespace {

void* RunBody(void* body) noexcept
{
    const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(body));
    (*run)(); // what escapes it ends the process, as from a std::thread
    return nullptr;
}

// The pthread calls return their error number rather than setting errno.
void ThrowIfFailed(int error, const char* call)
{
    if (error != 0) throw std::system_error(error, std::generic_category(), call);
}

struct Attributes {
    pthread_attr_t attributes;
    Attributes() { ThrowIfFailed(pthread_attr_init(&attributes), "pthread_attr_init"); }
    ~Attributes() { pthread_attr_destroy(&attributes); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

} // namespace

StackSizedThread::StackSizedThread(std::size_t stackBytes, std::function<void()> body)
{
    Attributes attributes;
    // A size below PTHREAD_STACK_MIN would be refused, so it is raised to that.
    ThrowIfFailed(pthread_attr_setstacksize(
                      &attributes.attributes, std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN)),
        "pthread_attr_setstacksize");
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    ThrowIfFailed(
        pthread_create(&handle, &attributes.attributes, RunBody, owned.get()), "pthread_create");
    // The new thread may already have freed the body, so the pointer is only let go here, not
    // used. Had creation failed, the throw above would have freed it.
    owned.release(); // the thread's now
    joinable = true;
}

StackSizedThread::StackSizedThread(StackSizedThread&& other) noexcept
    : handle(other.handle)
    , joinable(std::exchange(other.joinable, false))
{
}

StackSizedThread::~StackSizedThread()
{
    if (joinable) std::terminate(); // as a std::thread's end would: it must be joined first
}

void StackSizedThread::join()
{
    if (!joinable) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    // If this throws, `joinable` stays true and the destructor still ends the process.
    ThrowIfFailed(pthread_join(handle, nullptr), "pthread_join");
    joinable = false;
}

} // namespace platform::Threading
