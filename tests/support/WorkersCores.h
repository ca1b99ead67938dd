#pragma once
// The cores each of a pool's workers may run on now, as a job on each of them sees them: each
// job waits until every worker has one, so that no worker takes two.

#include "platform/threading/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sched.h>

namespace testing_support {

inline std::vector<cpu_set_t> WorkersCores(platform::Threading::WorkerPool& pool)
{
    using namespace std::chrono_literals;
    std::vector<cpu_set_t> cores(pool.Workers());
    std::atomic<unsigned> started = 0;
    platform::Threading::JobGroup group;
    for (unsigned i = 0; i < pool.Workers(); ++i) {
        pool.Submit(
            group,
            [&](unsigned thread) {
                CPU_ZERO(&cores[thread]);
                sched_getaffinity(0, sizeof cores[thread], &cores[thread]);
                ++started;
                const auto giveUp = std::chrono::steady_clock::now() + 30s;
                while (started < pool.Workers() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(1ms);
            },
            platform::Threading::Priority::InTurn, platform::Threading::Runner::WorkersOnly);
    }
    EXPECT_TRUE(pool.WaitFor(group, 60s));
    return cores;
}

// Every worker may run on exactly these cores.
inline void ExpectEachWorkerOn(platform::Threading::WorkerPool& pool, const cpu_set_t& cores)
{
    for (const cpu_set_t& worker : WorkersCores(pool))
        EXPECT_TRUE(CPU_EQUAL(&worker, &cores));
}

} // namespace testing_support
