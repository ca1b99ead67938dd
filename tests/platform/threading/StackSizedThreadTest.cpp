// A thread started with a stack of a given size: it runs on a stack of that size, and a thread
// that cannot be started says so as std::thread does, by std::system_error.
#include "platform/threading/StackSizedThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <system_error>

namespace {

using platform::Threading::StackSizedThread;

std::size_t StackOfThisThread()
{
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

TEST(StackSizedThread, RunsOnAStackOfTheSizeAsked)
{
    for (const std::size_t asked :
        { std::size_t(64) << 10, std::size_t(128) << 10, std::size_t(2) << 20 }) {
        std::size_t got = 0;
        StackSizedThread thread(asked, [&got] { got = StackOfThisThread(); });
        thread.join();
        EXPECT_GE(got, asked);
#ifndef __SANITIZE_THREAD__ // whose runtime raises every stack to the least it needs itself
        EXPECT_LT(got, asked + (64 << 10)) << "asked for " << asked;
#endif
    }
}

TEST(StackSizedThread, ThatCannotStartThrowsAsStdThreadDoes)
{
    bool ran = false;
    // More than the whole address space of a process.
    EXPECT_THROW(StackSizedThread(std::size_t(1) << 50, [&ran] { ran = true; }), std::system_error);
    EXPECT_FALSE(ran);
}

} // namespace
