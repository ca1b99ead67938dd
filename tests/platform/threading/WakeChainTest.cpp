// The wake chain on threads of its own, with no pool: a wait ends for work queued after its
// ticket, at once if that came before the wait; no wake is lost between looking and sleeping;
// all come up for stopping.
#include "platform/threading/WakeChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::Threading::WakeChain;
using namespace std::chrono_literals;

TEST(WakeChain, AWaitEndsForWorkQueuedAfterItsTicketAtOnceIfItCameBefore)
{
    WakeChain chain;
    const WakeChain::Ticket early = chain.Take();
    chain.Queued();
    chain.Await(early); // returns at once: the work came after the ticket

    const WakeChain::Ticket ticket = chain.Take();
    std::atomic<bool> up = false;
    std::thread sleeper([&] {
        chain.Await(ticket);
        up = true;
    });
    std::this_thread::sleep_for(WakeChain::kLookBeforeSleeping * 4); // asleep by now
    EXPECT_FALSE(up) << "nothing was queued";
    chain.Queued();
    sleeper.join();
    EXPECT_TRUE(up);
}

// Workers that take tasks from a counter as a pool takes jobs from its queue, with a producer
// that queues them one by one and now and then pauses, so that workers go to sleep and are woken
// over and over: every task is taken, and none waits with a worker asleep.
TEST(WakeChain, LosesNoWakeBetweenLookingAndSleeping)
{
    constexpr int kTasks = 20000;
    for (const int workers : { 1, 2, 6 }) {
        WakeChain chain;
        std::mutex mutex;
        int queued = 0, taken = 0;
        bool stopping = false;
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (;;) {
                    const WakeChain::Ticket ticket = chain.Take();
                    bool took = false, more = false;
                    {
                        const std::lock_guard lock(mutex);
                        if (taken < queued) {
                            ++taken;
                            took = true;
                            more = taken < queued;
                        } else if (stopping) {
                            return;
                        }
                    }
                    if (!took) {
                        chain.Await(ticket);
                        continue;
                    }
                    if (more) chain.PassOn();
                }
            });
        }
        for (int t = 0; t < kTasks; ++t) {
            {
                const std::lock_guard lock(mutex);
                ++queued;
            }
            chain.Queued();
            if (t % 2000 == 0) std::this_thread::sleep_for(2ms);
        }
        // Each task is taken with no help from here: a lost wake would leave one untaken.
        const auto until = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (taken == kTasks || std::chrono::steady_clock::now() > until) break;
            }
            std::this_thread::sleep_for(1ms);
        }
        {
            const std::lock_guard lock(mutex);
            EXPECT_EQ(taken, kTasks) << workers << " workers";
            stopping = true;
        }
        chain.WakeAll();
        for (std::thread& thread : threads)
            thread.join();
    }
}

} // namespace
