// Memory lent to jobs: out while any lease on it lives, copies and moves included, and the
// owner's wait for it returns once the last job holding one has ended, whichever thread ends it.
#include "platform/threading/Leases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

using platform::Threading::AwaitLeases;
using platform::Threading::JobGroup;
using platform::Threading::Lease;
using platform::Threading::Lender;
using platform::Threading::WorkerPool;
using namespace std::chrono_literals;

TEST(Leases, AreOutWhileAnyCopyLives)
{
    WorkerPool pool(0);
    Lender lender(pool.Meets());
    EXPECT_FALSE(lender.Out());
    {
        Lease first = lender.Lend();
        Lease copy = first;
        Lease moved = std::move(first);
        EXPECT_FALSE(first);
        first = Lease();
        moved = Lease();
        EXPECT_TRUE(lender.Out()) << "the copy is out still";
    }
    EXPECT_FALSE(lender.Out());
    EXPECT_FALSE(Lease()) << "a lease of nothing";
}

// The jobs that hold the leases wait on the workers until the owner waits: the owner runs those
// that no worker has started, and returns once the last one, on a worker or here, has ended.
TEST(Leases, TheOwnersWaitEndsWithTheLastJobHoldingOne)
{
    for (const unsigned workers : { 0u, 1u, 3u }) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        WorkerPool pool(workers);
        Lender lender(pool.Meets());
        std::atomic<bool> go = workers == 0; // with none, each runs in Submit
        std::atomic<int> ran = 0;
        JobGroup jobs;
        for (int i = 0; i < 20; ++i) {
            pool.Submit(jobs, [keeps = lender.Lend(), &go, &ran](unsigned) {
                while (!go)
                    std::this_thread::sleep_for(100us);
                std::this_thread::sleep_for(1ms);
                ++ran;
            });
        }
        go = true;
        AwaitLeases(pool, lender);
        EXPECT_FALSE(lender.Out());
        EXPECT_EQ(ran, 20);
    }
}

TEST(LeasesDeathTest, ALenderEndsWithEveryLeaseBack)
{
#ifndef SEGDRAW_CHECK_CONTRACTS
    GTEST_SKIP() << "a build without contract checks";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WorkerPool pool(0);
            Lease kept;
            {
                Lender lender(pool.Meets());
                kept = lender.Lend();
            }
        },
        "every lease back");
}

} // namespace
