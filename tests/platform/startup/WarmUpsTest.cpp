// The warm-ups run once each, in order, whatever one of them throws; inside the message loop's
// part of a turn, where a handler's jobs may be at work, they refuse and run none.
#include "platform/startup/WarmUps.h"
#include "platform/threading/LoopTurns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using platform::Startup::RunWarmUps;
using platform::Startup::WarmUp;

std::string ran;
bool refusedInTurn = false;

constexpr WarmUp kWarmUps[] = {
    [] { ran += "a"; },
    [] { throw std::runtime_error("no memory for it"); },
    [] { ran += "b"; },
};

TEST(WarmUps, RunInOrderOutsideATurnAndRefuseInsideOne)
{
    ran.clear();
    EXPECT_TRUE(RunWarmUps(kWarmUps));
    EXPECT_EQ(ran, "ab");

    ran.clear();
    const platform::Threading::LoopTurns turns(
        [] { refusedInTurn = !RunWarmUps(kWarmUps); }, std::chrono::milliseconds(0));
    platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
    EXPECT_TRUE(refusedInTurn);
    EXPECT_EQ(ran, "") << "a warm-up ran inside a handler's turn";
}

} // namespace
