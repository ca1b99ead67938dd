// The worker pool: the order jobs start in, groups waited for alone, timed waits, no workers, a
// job that throws, a new worker count, the caller's part in its own waits, what a group's end
// does, and the work done when threads or memory cannot be had.
#include "platform/threading/WorkerPool.h"
#include "tests/support/AddressSpace.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

// While set on a thread, that many of its next allocations fail. The replacement allocates with
// malloc and frees with free, which GCC cannot see through where it inlines them.
thread_local int failingAllocations = 0;

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (failingAllocations > 0) {
        --failingAllocations;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using platform::Threading::Job;
using platform::Threading::JobGroup;
using platform::Threading::WorkerPool;
using namespace std::chrono_literals;

// Holds jobs until it is opened; a job that waits longer than any test could is a hang.
class Gate {
public:
    void Open()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    bool Pass()
    {
        std::unique_lock lock(mutex);
        return opened.wait_for(lock, 30s, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

TEST(WorkerPool, JobsStartInTheOrderGiven)
{
    WorkerPool pool(1);
    JobGroup group;
    std::vector<int> started;
    for (int i = 0; i < 100; ++i)
        pool.Submit(group, [&started, i](unsigned) { started.push_back(i); });
    pool.WaitFor(group, 30s); // not Wait, which would run the queued ones here, out of order
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[std::size_t(i)] = i;
    EXPECT_EQ(started, expected);
}

std::size_t ThreadsOfThisProcess()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(WorkerPool, StartBringsItsWorkersUpBeforeAnyJob)
{
    const std::size_t before = ThreadsOfThisProcess();
    WorkerPool pool(3);
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "no thread before the first job or Start";
    pool.Start();
    // At least: a sanitizer's runtime may start a thread of its own with the first one.
    const std::size_t started = ThreadsOfThisProcess();
    EXPECT_GE(started, before + 3);
    pool.Start();
    JobGroup group;
    pool.Submit(group, [](unsigned) {});
    pool.Wait(group);
    EXPECT_EQ(ThreadsOfThisProcess(), started) << "started once";
}

TEST(WorkerPool, AGroupIsWaitedForAloneAndAWaitCanBeTimed)
{
    WorkerPool pool(2);
    Gate gate;
    JobGroup held, quick;
    std::atomic<int> done = 0;
    pool.Submit(held, [&](unsigned) { gate.Pass(); });
    for (int i = 0; i < 10; ++i)
        pool.Submit(quick, [&](unsigned) { ++done; });
    pool.Wait(quick);
    EXPECT_EQ(done, 10);
    EXPECT_FALSE(pool.WaitFor(held, 10ms)) << "a job of the group is still held";
    gate.Open();
    EXPECT_TRUE(pool.WaitFor(held, 30s));
}

TEST(WorkerPool, WithNoWorkersAJobRunsAtOnceOnTheCallersThread)
{
    WorkerPool pool(0);
    JobGroup group;
    std::thread::id ranOn;
    unsigned index = 99;
    pool.Submit(group, [&](unsigned thread) {
        ranOn = std::this_thread::get_id();
        index = thread;
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "it ran before Submit returned";
    EXPECT_EQ(index, pool.Workers());
    pool.Wait(group);
}

TEST(WorkerPool, AJobsErrorGoesToTheWaitWithWorkersOrWithout)
{
    for (unsigned workers : { 0u, 3u }) {
        WorkerPool pool(workers);
        JobGroup group;
        std::atomic<int> ran = 0;
        for (int i = 0; i < 20; ++i) {
            pool.Submit(group, [&ran, i](unsigned) {
                ++ran;
                if (i == 7) throw std::runtime_error("job 7");
            });
        }
        try {
            pool.Wait(group);
            ADD_FAILURE() << workers << " workers: the wait did not raise the job's error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "job 7") << workers << " workers";
        }
        EXPECT_EQ(ran, 20) << workers << " workers: the other jobs run too";
        EXPECT_NO_THROW(pool.Wait(group)) << "an error is raised once";
    }
}

TEST(WorkerPool, SetWorkersChangesTheThreadsJobsRunOn)
{
    WorkerPool pool(2);
    for (unsigned count : { 4u, 1u, 0u, 3u }) {
        pool.SetWorkers(count);
        EXPECT_EQ(pool.Workers(), count);
        JobGroup group;
        std::mutex mutex;
        std::vector<unsigned> threads;
        for (int i = 0; i < 200; ++i) {
            pool.Submit(group, [&](unsigned thread) {
                const std::lock_guard lock(mutex);
                threads.push_back(thread);
            });
        }
        pool.Wait(group);
        for (unsigned thread : threads)
            EXPECT_LE(thread, count) << "a worker's index, or the caller's, " << count;
    }
}

// The group's jobs that no worker has started run on the waiting caller, as the thread after
// the workers: here the first job holds the one worker until the second has run.
TEST(WorkerPool, TheCallerRunsItsGroupsWaitingJobsWhileItWaits)
{
    WorkerPool pool(1);
    JobGroup group;
    Gate workerStarted, secondRan;
    bool held = false;
    unsigned secondThread = 99;
    pool.Submit(group, [&](unsigned) {
        workerStarted.Open();
        held = secondRan.Pass();
    });
    ASSERT_TRUE(workerStarted.Pass());
    pool.Submit(group, [&](unsigned thread) {
        secondThread = thread;
        secondRan.Open();
    });
    pool.Wait(group);
    EXPECT_TRUE(held) << "the first job waited for the second";
    EXPECT_EQ(secondThread, pool.Workers());
}

TEST(WorkerPool, AGroupsEndDropsItsWaitingJobsAndWaitsForItsRunningOnes)
{
    WorkerPool pool(1);
    std::atomic<bool> firstStarted = false, firstEnded = false, secondRan = false;
    Gate running;
    {
        JobGroup group;
        pool.Submit(group, [&](unsigned) {
            firstStarted = true;
            running.Open();
            std::this_thread::sleep_for(20ms);
            firstEnded = true;
        });
        pool.Submit(group, [&](unsigned) { secondRan = true; });
        running.Pass();
    }
    EXPECT_TRUE(firstStarted);
    EXPECT_TRUE(firstEnded) << "the running job ends before its group";
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(secondRan) << "a job not started when its group ended never runs";
}

// Dropping leaves the running job to end and waits for nothing: a wait after it sees the group
// done once that job is.
TEST(WorkerPool, DropDropsTheWaitingJobsAndLeavesTheRunningOnesToEnd)
{
    WorkerPool pool(1);
    std::atomic<bool> firstEnded = false, secondRan = false;
    Gate running, letGo;
    JobGroup group;
    pool.Submit(group, [&](unsigned) {
        running.Open();
        letGo.Pass();
        firstEnded = true;
    });
    pool.Submit(group, [&](unsigned) { secondRan = true; });
    running.Pass();
    pool.Drop(group);
    EXPECT_FALSE(pool.WaitFor(group, 10ms)) << "the running job goes on";
    letGo.Open();
    pool.Wait(group);
    EXPECT_TRUE(firstEnded);
    EXPECT_FALSE(secondRan) << "a job dropped before it started never runs";
}

// Queueing a job needs memory now and then; without it the job runs on the caller's thread,
// and the group's count stays right, so that its wait ends.
TEST(WorkerPool, AJobThatCannotBeQueuedRunsHere)
{
    WorkerPool pool(1);
    JobGroup group;
    Gate gate;
    pool.Submit(group, [&](unsigned) { gate.Pass(); }); // keeps the rest queued
    std::atomic<int> ran = 0, ranHere = 0;
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 64; ++i) {
        Job job = [&](unsigned) {
            ++ran;
            ranHere += std::this_thread::get_id() == caller;
        };
        failingAllocations = 1;
        pool.Submit(group, std::move(job));
        failingAllocations = 0;
    }
    EXPECT_GT(ranHere, 0) << "queueing 64 jobs needs memory at least once";
    gate.Open();
    EXPECT_TRUE(pool.WaitFor(group, 30s));
    EXPECT_EQ(ran, 64);
}

// The stack a worker runs on, as the pool gives it (the sanitizers' builds give more), learnt
// in a process of its own: the C library keeps the stack of a thread that has ended for the
// next thread, which would then start with no room at all.
std::size_t WorkerStack()
{
    int ends[2];
    if (pipe(ends) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        WorkerPool pool(1);
        JobGroup group;
        std::size_t size = 0;
        pool.Submit(
            group,
            [&size](unsigned) {
                pthread_attr_t attributes;
                if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            },
            platform::Threading::Priority::InTurn,
            platform::Threading::Runner::WorkersOnly); // never on the caller that waits
        pool.Wait(group);
        std::_Exit(write(ends[1], &size, sizeof size) == sizeof size ? 0 : 1);
    }
    close(ends[1]);
    std::size_t size = 0;
    if (read(ends[0], &size, sizeof size) != sizeof size) size = 0;
    close(ends[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return size;
}

// In a process of its own: the address space is limited to what it holds and `room` more, so
// that a worker's stack fits in none or only some; every job still runs. It ends at once, as
// the leak check of a sanitizer's runtime would want more room than there is.
void RunWithRoomForThreads(std::size_t room)
{
    testing_support::LimitAddressSpace(room);
    WorkerPool pool(8);
    JobGroup group;
    std::atomic<int> ran = 0;
    for (int i = 0; i < 1000; ++i)
        pool.Submit(group, [&](unsigned) { ++ran; });
    pool.Wait(group);
    std::_Exit(ran == 1000 && pool.Workers() < 8 ? 0 : 1);
}

TEST(WorkerPoolDeathTest, WorkWithTheThreadsThatCouldStartOrNone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::size_t stack = WorkerStack();
    ASSERT_GT(stack, 0u);
    EXPECT_EXIT(RunWithRoomForThreads(stack / 2), testing::ExitedWithCode(0), "") << "no thread";
    EXPECT_EXIT(RunWithRoomForThreads(stack * 5 / 2), testing::ExitedWithCode(0), "") << "some";
}

TEST(WorkerPoolDeathTest, OnlyItsOwnerCallsItAndNoJobDoes)
{
#ifndef SEGDRAW_CHECK_CONTRACTS
    GTEST_SKIP() << "a build without contract checks";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WorkerPool pool(1);
            JobGroup group;
            std::thread([&] { pool.Submit(group, [](unsigned) {}); }).join();
        },
        "called by its owner alone");
    EXPECT_DEATH(
        {
            WorkerPool pool(0);
            JobGroup group;
            pool.Submit(group, [&](unsigned) { pool.Submit(group, [](unsigned) {}); });
        },
        "must not call its pool");
    EXPECT_DEATH(
        {
            WorkerPool pool(1);
            JobGroup group;
            Gate gate;
            pool.Submit(group, [&](unsigned) { gate.Pass(); });
            pool.SetWorkers(2);
        },
        "with no job at work");
}

} // namespace
