// The turns that long work offers the message loop: none unless a LoopTurns lives on this
// thread, at most one per interval, the clock read only every so many small steps, the inner
// of two nested ones in charge, and no turn taken from within a turn.
#include "platform/threading/LoopTurns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Threading::LoopTurns;
using platform::Threading::OfferLoopTurn;
using platform::Threading::Step;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<Clock::time_point> turns;
void CountTurn()
{
    turns.push_back(Clock::now());
}

int innerTurns = 0;
void CountInnerTurn()
{
    ++innerTurns;
}

void TurnThatOffersAgain()
{
    CountTurn();
    OfferLoopTurn(Step::Large); // drawing done in a turn offers too
}

class Turns : public testing::Test {
protected:
    void SetUp() override
    {
        turns.clear();
        innerTurns = 0;
    }
};

TEST_F(Turns, NoneWithoutLoopTurnsOnThisThread)
{
    {
        const LoopTurns loop(CountTurn, 1ms);
        std::thread([] {
            std::this_thread::sleep_for(5ms);
            OfferLoopTurn(Step::Large);
        }).join();
        EXPECT_TRUE(turns.empty()) << "another thread's offer";
    }
    std::this_thread::sleep_for(5ms);
    OfferLoopTurn(Step::Large);
    EXPECT_TRUE(turns.empty()) << "an offer once it has ended";
}

// Held by the times the turns came, not by how soon after the loop's start this thread offers
// one: a busy machine may keep the thread off its core for longer than an interval anywhere.
TEST_F(Turns, ComeOnceTheIntervalHasPassedAndNeverCloser)
{
    const Clock::time_point begun = Clock::now();
    const LoopTurns loop(CountTurn, 20ms);
    OfferLoopTurn(Step::Large);
    std::this_thread::sleep_for(25ms);
    OfferLoopTurn(Step::Large);
    ASSERT_FALSE(turns.empty()) << "an offer once the first interval has passed";
    EXPECT_GE(turns[0] - begun, 20ms) << "the first turn before the first interval had passed";
    const Clock::time_point until = Clock::now() + 100ms;
    while (Clock::now() < until)
        OfferLoopTurn(Step::Large);
    for (std::size_t i = 1; i < turns.size(); ++i)
        EXPECT_GE(turns[i] - turns[i - 1], 20ms) << "turn " << i;
}

TEST_F(Turns, SmallStepsReadTheClockEverySixtyFourOffers)
{
    const LoopTurns loop(CountTurn, 1ms);
    std::this_thread::sleep_for(5ms);
    int offers = 0;
    while (turns.empty() && offers < 1000) {
        OfferLoopTurn(Step::Small);
        ++offers;
    }
    EXPECT_LE(offers, 64);
    std::this_thread::sleep_for(5ms);
    for (int i = 0; i < 63; ++i)
        OfferLoopTurn(Step::Small);
    EXPECT_EQ(turns.size(), 1u) << "63 small steps since the last reading of the clock";
    OfferLoopTurn(Step::Small);
    EXPECT_EQ(turns.size(), 2u);
}

TEST_F(Turns, TheInnerOfTwoTakesTheOffersUntilItEnds)
{
    const LoopTurns outer(CountTurn, 1ms);
    {
        const LoopTurns inner(CountInnerTurn, 1ms);
        std::this_thread::sleep_for(5ms);
        OfferLoopTurn(Step::Large);
        EXPECT_EQ(innerTurns, 1);
        EXPECT_TRUE(turns.empty());
    }
    std::this_thread::sleep_for(5ms);
    OfferLoopTurn(Step::Large);
    EXPECT_EQ(turns.size(), 1u);
    EXPECT_EQ(innerTurns, 1);
}

TEST_F(Turns, ATurnsOwnOffersTakeNoTurn)
{
    const LoopTurns loop(TurnThatOffersAgain, 0ms);
    std::this_thread::sleep_for(1ms);
    OfferLoopTurn(Step::Large);
    EXPECT_EQ(turns.size(), 1u);
}

} // namespace

// What a turn does is registered by the parts that need it: each, while it lives, runs in every
// turn on its thread, in the order registered, before the loop's own part, and learns why the
// turn was offered.
TEST_F(Turns, RunTheWorkRegisteredWhileItLivesInOrderThenTheLoop)
{
    struct Record {
        std::vector<std::string> done;
        std::vector<Step> steps;
    };
    static Record record;
    record = {};
    const auto note = [](const char* name) {
        return [name](Step step) {
            record.done.emplace_back(name);
            record.steps.push_back(step);
        };
    };
    static const auto loop = [] { record.done.emplace_back("loop"); };
    const LoopTurns turnsOfTheLoop(loop, 0ms);
    const platform::Threading::TurnWork one(note("first"));
    {
        const platform::Threading::TurnWork two(note("second"));
        OfferLoopTurn(Step::Wait);
    }
    OfferLoopTurn(Step::Large);
    const std::vector<std::string> expected { "first", "second", "loop", "first", "loop" };
    EXPECT_EQ(record.done, expected);
    EXPECT_EQ(record.steps, (std::vector<Step> { Step::Wait, Step::Wait, Step::Large }));
}
