// The progress that long work reports, as the desktop is shown it: nothing without a total, a
// display or the loop's turns, nothing in the first half second, then shares that rise, no two
// closer than a tenth of a second, and a hiding at the end of what was shown, on every path.
#include "platform/desktop/Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::Desktop::ProgressDisplay;
using platform::Desktop::ProgressDisplayInUse;
using platform::Desktop::ProgressReport;
using platform::Threading::LoopTurns;
using platform::Threading::OfferLoopTurn;
using platform::Threading::Step;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Update {
    Clock::time_point when;
    double share;
    bool visible;
};

class RecordedDisplay final : public ProgressDisplay {
public:
    void Show(double share) override { updates.push_back({ Clock::now(), share, true }); }
    void Hide(double share) override { updates.push_back({ Clock::now(), share, false }); }
    std::vector<Update> updates;
};

void NoLoop() { }

// `steps` steps of work out of `total`, one every `step`, reported and followed by an offer of
// a turn; with the loop's turns, or without.
void Work(
    ProgressReport& report, int steps, Clock::duration step, std::uint64_t total, bool turns = true)
{
    std::optional<LoopTurns> loop;
    if (turns) loop.emplace(NoLoop, 0ms);
    for (int i = 1; i <= steps; ++i) {
        std::this_thread::sleep_for(step);
        report.Report(std::uint64_t(i), total);
        OfferLoopTurn(Step::Large);
    }
}

TEST(Progress, ShowsRisingSharesAfterHalfASecondAndHidesAtTheEnd)
{
    RecordedDisplay display;
    const ProgressDisplayInUse inUse(display);
    const Clock::time_point start = Clock::now();
    {
        ProgressReport report;
        Work(report, 150, 10ms, 150);
    }
    ASSERT_GE(display.updates.size(), 2u);
    EXPECT_GE(display.updates.front().when - start, ProgressReport::kFirstAfter);
    for (std::size_t i = 1; i + 1 < display.updates.size(); ++i) {
        EXPECT_TRUE(display.updates[i].visible);
        EXPECT_GE(display.updates[i].share, display.updates[i - 1].share) << "update " << i;
        EXPECT_GE(display.updates[i].when - display.updates[i - 1].when, 100ms) << "update " << i;
    }
    EXPECT_FALSE(display.updates.back().visible) << "hidden at the end";
    EXPECT_EQ(display.updates.back().share, 1.0) << "the work was done to its end";
}

TEST(Progress, AShortPieceOfWorkShowsNothing)
{
    RecordedDisplay display;
    const ProgressDisplayInUse inUse(display);
    const Clock::time_point start = Clock::now();
    {
        ProgressReport report;
        Work(report, 5, 1ms, 5);
    }
    // However slowly the machine ran the work, nothing came in its first half second.
    for (const Update& update : display.updates)
        EXPECT_GE(update.when - start, ProgressReport::kFirstAfter);
    if (Clock::now() - start < ProgressReport::kFirstAfter) {
        EXPECT_TRUE(display.updates.empty());
    }
}

TEST(Progress, NothingIsShownWithoutATotalADisplayOrTurns)
{
    RecordedDisplay display;
    {
        ProgressReport report; // no display in use when the work began
        const ProgressDisplayInUse inUse(display);
        Work(report, 70, 10ms, 70);
    }
    const ProgressDisplayInUse inUse(display);
    {
        ProgressReport report;
        Work(report, 70, 10ms, 0); // the size of a pipe is not known
    }
    {
        ProgressReport report;
        Work(report, 70, 10ms, 70, /*turns*/ false); // no handler runs
    }
    EXPECT_TRUE(display.updates.empty());
}

TEST(Progress, WorkThatEndsInAnErrorHidesItsProgressToo)
{
    RecordedDisplay display;
    const ProgressDisplayInUse inUse(display);
    try {
        ProgressReport report;
        Work(report, 70, 10ms, 100);
        throw std::runtime_error("division by zero");
    } catch (const std::runtime_error&) {
    }
    ASSERT_FALSE(display.updates.empty());
    EXPECT_FALSE(display.updates.back().visible);
}

} // namespace
