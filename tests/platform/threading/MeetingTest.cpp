// The one place where the owner waits for its workers: what it waits for comes when a worker
// says it finished, a wait held up for long lets the workers go once, and a wait that gives
// turns has them between its slices and after the work it did itself.
#include "platform/threading/Meeting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using platform::Threading::Meeting;
using namespace std::chrono_literals;

// Comes once a flag is set; `work` pieces are done here first.
class Flag final : public Meeting::Awaited {
public:
    bool Came() override { return set.load(); }
    bool WorkHere() override { return work > 0 && work-- > 0; }
    std::atomic<bool> set = false;
    int work = 0;
};

class Noted final : public Meeting::Turns {
public:
    void Between(bool waited) noexcept override { ++(waited ? waiting : working); }
    std::atomic<int> waiting = 0, working = 0;
};

// A worker that finishes once `until` holds, or after a long while, which the test then sees.
template <class Until> std::thread FinishingOnce(Meeting& meeting, Flag& flag, Until until)
{
    return std::thread([&meeting, &flag, until] {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!until() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        flag.set = true;
        meeting.Finished();
    });
}

TEST(Meeting, AWaitHeldUpByAWorkerLetsTheWorkersGoOnceThenComesWhenItFinishes)
{
    int letGo = 0;
    Meeting meeting([&letGo] { ++letGo; });
    Flag flag;
    std::thread worker = FinishingOnce(meeting, flag, [&meeting] { return meeting.HeldUp() > 0; });
    meeting.Await(flag);
    worker.join();
    EXPECT_EQ(letGo, 1) << "let go once (or not after a long while)";
    EXPECT_EQ(meeting.HeldUp(), 1u);

    meeting.Await(flag); // come already: nothing to let go
    EXPECT_EQ(letGo, 1);
}

TEST(Meeting, AWaitGivingTurnsHasThemAfterItsWorkAndBetweenItsSlices)
{
    Meeting meeting;
    Flag flag;
    flag.work = 3;
    Noted turns;
    std::thread worker = FinishingOnce(meeting, flag, [&turns] { return turns.waiting >= 2; });
    meeting.Await(flag, &turns);
    worker.join();
    EXPECT_EQ(turns.working, 3) << "a turn after each piece of work done here";
    EXPECT_GE(turns.waiting, 2) << "turns while it waited (or none after a long while)";

    Noted none;
    meeting.Await(flag, &none);
    EXPECT_EQ(none.waiting + none.working, 0) << "come already: no turn";
}

TEST(Meeting, AWaitWithADeadlineEndsThereIfNothingCame)
{
    Meeting meeting;
    Flag flag;
    EXPECT_FALSE(meeting.Await(flag, nullptr, std::chrono::steady_clock::now() + 10ms));
    flag.set = true;
    EXPECT_TRUE(meeting.Await(flag, nullptr, std::chrono::steady_clock::now()));
}

} // namespace
