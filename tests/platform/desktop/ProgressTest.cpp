// The progress that long work reports, as the desktop is shown it: nothing without reports or
// outside a handler's reports, nothing in the first half second, then shares that rise, no two
// closer than a tenth of a second, and a hiding at the end of what was shown, on every path.
#include "platform/desktop/Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::Desktop::ProgressDisplay;
using platform::Desktop::ProgressReports;
using platform::Desktop::ReportProgress;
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

// Reports `total` steps of work, one every `step`, offering a turn after each.
void Work(int steps, Clock::duration step, std::uint64_t total)
{
    for (int i = 1; i <= steps; ++i) {
        std::this_thread::sleep_for(step);
        ReportProgress(std::uint64_t(i), total);
        ProgressReports::ShowIfDue();
    }
}

TEST(Progress, ShowsRisingSharesAfterHalfASecondAndHidesAtTheEnd)
{
    RecordedDisplay display;
    const Clock::time_point start = Clock::now();
    {
        const ProgressReports reports(display);
        Work(150, 10ms, 150);
    }
    ASSERT_GE(display.updates.size(), 2u);
    EXPECT_GE(display.updates.front().when - start, ProgressReports::kFirstAfter);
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
    const Clock::time_point start = Clock::now();
    {
        const ProgressReports reports(display);
        Work(5, 1ms, 5);
    }
    // However slowly the machine ran the work, nothing came in its first half second.
    for (const Update& update : display.updates)
        EXPECT_GE(update.when - start, ProgressReports::kFirstAfter);
    if (Clock::now() - start < ProgressReports::kFirstAfter) {
        EXPECT_TRUE(display.updates.empty());
    }
}

TEST(Progress, NothingIsShownWithoutATotalOrOutsideReports)
{
    RecordedDisplay display;
    {
        const ProgressReports reports(display);
        Work(70, 10ms, 0); // the size of a pipe is not known
    }
    Work(70, 10ms, 70); // no handler runs
    {
        const ProgressReports reports(display);
        std::this_thread::sleep_for(ProgressReports::kFirstAfter);
        std::thread([] { ReportProgress(1, 2); }).join(); // another thread's report
        ProgressReports::ShowIfDue();
    }
    EXPECT_TRUE(display.updates.empty());
}

TEST(Progress, WorkThatEndsInAnErrorHidesItsProgressToo)
{
    RecordedDisplay display;
    try {
        const ProgressReports reports(display);
        Work(70, 10ms, 100);
        throw std::runtime_error("division by zero");
    } catch (const std::runtime_error&) {
    }
    ASSERT_FALSE(display.updates.empty());
    EXPECT_FALSE(display.updates.back().visible);
}

} // namespace
