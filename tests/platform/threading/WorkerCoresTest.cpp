// Where the workers run while long work keeps them on cores apart: a core each from the owner's,
// not the one it runs on, while there are enough; the owner's cores shared where there are too
// few; every core the owner may run on when the work ends, and as soon as a wait has been held
// up by a worker for long enough.
#include "platform/threading/WorkerCores.h"
#include "platform/threading/WaitGivingTurns.h"
#include "platform/threading/WorkerPool.h"
#include "tests/support/WorkersCores.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

using platform::Threading::CoresOfTheirOwn;
using platform::Threading::JobGroup;
using platform::Threading::Meeting;
using platform::Threading::Runner;
using platform::Threading::WorkerPool;
using testing_support::ExpectEachWorkerOn;
using testing_support::WorkersCores;
using namespace std::chrono_literals;

TEST(WorkerCores, ACoreEachFromTheOwnersLeavingItsOwnWhileThereAreEnough)
{
    struct Case {
        std::vector<int> allowed;
        int ownersCore;
        std::size_t workers;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { { 0, 1, 2, 3 }, 0, 3, { 1, 2, 3 } },
        { { 0, 1, 2, 3 }, 2, 3, { 0, 1, 3 } },
        { { 4, 9, 14 }, 9, 2, { 4, 14 } },
        { { 0, 1, 2, 3 }, 1, 2, { 0, 2 } }, // more cores than the workers and the owner
        { { 0, 1, 2, 3 }, 7, 3, { 0, 1, 2 } }, // the owner moved off them meanwhile
        { { 0, 1 }, 0, 2, {} }, // too few for each worker and the owner
        { { 3 }, 3, 1, {} },
        { { 0, 1, 2 }, 0, 0, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoresOfTheirOwn(c.allowed, c.ownersCore, c.workers), c.expected)
            << c.allowed.size() << " cores, " << c.workers << " workers";
}

cpu_set_t ThisThreadsCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return set;
}

void RunThisThreadOn(const cpu_set_t& set)
{
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
}

class WorkerCoresOnThreads : public testing::Test {
protected:
    ~WorkerCoresOnThreads() override { RunThisThreadOn(everyCore); }
    const cpu_set_t everyCore = ThisThreadsCores();
};

TEST_F(WorkerCoresOnThreads, EachWorkerKeepsACoreOfItsOwnUntilTheWorkEnds)
{
    WorkerPool pool(2);
    pool.Start();
    if (CPU_COUNT(&everyCore) >= 3) {
        const WorkerPool::CoresApart apart(pool);
        std::set<int> taken;
        for (const cpu_set_t& worker : WorkersCores(pool)) {
            ASSERT_EQ(CPU_COUNT(&worker), 1);
            for (int core = 0; core < CPU_SETSIZE; ++core)
                if (CPU_ISSET(core, &worker)) {
                    EXPECT_TRUE(CPU_ISSET(core, &everyCore)) << "a core the owner may run on";
                    taken.insert(core);
                }
        }
        EXPECT_EQ(taken.size(), 2u) << "a core each";
    }
    ExpectEachWorkerOn(pool, everyCore);
}

// The owner's cores changed between two pieces of work, or during one: the workers follow,
// and none runs where the owner may not.
TEST_F(WorkerCoresOnThreads, WithTooFewCoresTheWorkersShareTheOwnersAndFollowThem)
{
    WorkerPool pool(2);
    pool.Start(); // the workers may run on every core
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    RunThisThreadOn(one);
    {
        const WorkerPool::CoresApart apart(pool);
        ExpectEachWorkerOn(pool, one);
        RunThisThreadOn(everyCore); // grown during the work
    }
    ExpectEachWorkerOn(pool, everyCore);
    {
        const WorkerPool::CoresApart apart(pool);
        RunThisThreadOn(one); // shrunk during the work
    }
    ExpectEachWorkerOn(pool, one);
}

// A job that outlasts kHeldUp on a worker, as one starved on its core by a neighbour of higher
// priority would: the wait lets the workers go before the work ends, whether it waits at once
// or a few milliseconds at a time between turns.
TEST_F(WorkerCoresOnThreads, AWaitHeldUpByAWorkerLetsTheWorkersGo)
{
    WorkerPool pool(2);
    for (const bool givingTurns : { false, true }) {
        SCOPED_TRACE(givingTurns ? "giving turns" : "one wait");
        const WorkerPool::CoresApart apart(pool);
        JobGroup group;
        pool.Submit(
            group, [](unsigned) { std::this_thread::sleep_for(2 * Meeting::kHeldUp); },
            platform::Threading::Priority::InTurn, Runner::WorkersOnly);
        if (givingTurns)
            platform::Threading::WaitGivingTurns(pool, group);
        else
            pool.Wait(group);
        ExpectEachWorkerOn(pool, everyCore);
    }
}

} // namespace
