// Lines drawn on every core against the same lines drawn one at a time: the same pixels, on
// every target, in every colour, whatever the order of the calls around them; and the targets'
// pixels lent and given back, a target asked to move them meanwhile met on the batcher's side.
#include "platform/drawing/LineBatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <random>
#include <thread>
#include <vector>

namespace {

using platform::Drawing::LineBatcher;
using platform::Drawing::LineTarget;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using platform::Drawing::RasterLine;
using platform::Threading::WorkerPool;

// Pixels in memory that can be asked to grow, which they do at once unless they are lent: then
// once they are given back, keeping what is on them where it was.
class Surface final : public LineTarget {
public:
    Surface(int width, int height)
        : width(width)
        , height(height)
        , pixels(std::size_t(width) * std::size_t(height), 0)
    {
    }
    ~Surface() { EXPECT_FALSE(lent) << "a target goes once its pixels are given back"; }

    PixelBuffer Pixels() { return { pixels.data(), width, height, width }; }
    PixelBuffer LendPixels() override
    {
        lent = true;
        return Pixels();
    }
    void GiveBackPixels() override
    {
        lent = false;
        if (WantsPixelsBack()) Grow();
    }
    void Drawn(PixelRect rect) override { reported = reported.United(rect); }

    void AskToGrowTo(int newWidth)
    {
        grownWidth = newWidth;
        if (lent)
            WantPixelsBack(true);
        else
            Grow();
    }

    int width, height;
    std::vector<std::uint32_t> pixels;
    PixelRect reported;
    bool lent = false;

private:
    void Grow()
    {
        WantPixelsBack(false);
        std::vector<std::uint32_t> grown(std::size_t(grownWidth) * std::size_t(height), 0);
        for (int y = 0; y < height; ++y)
            std::copy_n(
                &pixels[std::size_t(y * width)], width, &grown[std::size_t(y * grownWidth)]);
        pixels = std::move(grown);
        width = grownWidth;
    }

    int grownWidth = 0;
};

struct Call {
    int surface;
    std::uint32_t argb;
    int x1, y1, x2, y2;
};

// Red lines on the first surface, with another colour or surface between them now and then
// (rarely enough that batches fill up), at every scale from in-area to the 32-bit extremes.
std::vector<Call> RandomCalls(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> perTenThousand(0, 9999);
    std::uniform_int_distribution<int> near(-100, 800);
    std::uniform_int_distribution<int> anywhere(INT_MIN, INT_MAX);
    auto coordinate = [&] { return percent(random) < 5 ? anywhere(random) : near(random); };
    std::vector<Call> calls;
    for (int i = 0; i < count; ++i) {
        const int change = perTenThousand(random);
        calls.push_back({ change == 0 ? 1 : 0, change == 1 ? 0xff0000ffu : 0xffff0000u,
            coordinate(), coordinate(), coordinate(), coordinate() });
    }
    return calls;
}

TEST(LineBatcher, EveryCoreDrawsWhatOneCoreDraws)
{
    for (unsigned workers : { 1u, 3u, 8u }) {
        const std::vector<Call> calls = RandomCalls(workers, 20000);
        Surface oneCore[] = { { 656, 416 }, { 90, 700 } };
        Surface everyCore[] = { { 656, 416 }, { 90, 700 } };
        WorkerPool threads(workers);
        LineBatcher batcher(threads);
        for (const Call& call : calls) {
            RasterLine(
                oneCore[call.surface].Pixels(), call.argb, call.x1, call.y1, call.x2, call.y2);
            batcher.Draw(everyCore[call.surface], call.argb, call.x1, call.y1, call.x2, call.y2);
        }
        batcher.Release(everyCore[0]);
        batcher.Release(everyCore[1]);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(everyCore[s].pixels, oneCore[s].pixels)
                << workers << " workers, surface " << s;
            // Every changed pixel lies in what the surface was told.
            const PixelRect told = everyCore[s].reported;
            for (int y = 0; y < everyCore[s].height; ++y) {
                for (int x = 0; x < everyCore[s].width; ++x) {
                    if (everyCore[s].pixels[std::size_t(y * everyCore[s].width + x)] == 0) continue;
                    ASSERT_TRUE(
                        x >= told.left && x < told.right && y >= told.top && y < told.bottom)
                        << "(" << x << ", " << y << ") changed untold";
                }
            }
        }
    }
}

TEST(LineBatcher, ATargetTooLargeForAMaskPerWorkerIsDrawnOnTheCallersThread)
{
    Surface large(4000, 3000), expected(4000, 3000);
    WorkerPool threads(8);
    LineBatcher batcher(threads);
    for (const Call& call : RandomCalls(7, 3000)) {
        batcher.Draw(large, 0xffff0000, call.x1, call.y1, call.x2, call.y2);
        RasterLine(expected.Pixels(), 0xffff0000, call.x1, call.y1, call.x2, call.y2);
    }
    batcher.Flush();
    EXPECT_EQ(large.pixels, expected.pixels);
}

// A target whose masks for every thread would not fit the budget (a drawing area at a high
// scale) gets fewer, which the threads share: the same pixels.
TEST(LineBatcher, ThreadsShareTheMasksOfALargeTarget)
{
    Surface drawn(1312, 832), expected(1312, 832);
    WorkerPool threads(15);
    LineBatcher batcher(threads);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> x(-50, 1400), y(-50, 900);
    for (int i = 0; i < 40000; ++i) {
        const int x1 = x(random), y1 = y(random), x2 = x(random), y2 = y(random);
        batcher.Draw(drawn, 0xffff0000, x1, y1, x2, y2);
        RasterLine(expected.Pixels(), 0xffff0000, x1, y1, x2, y2);
    }
    batcher.Flush();
    EXPECT_EQ(drawn.pixels, expected.pixels);
}

// The workers' count changes while the batcher holds a target: the masks are made anew for them,
// or, with no workers left, the lines are drawn on the caller's thread, one at a time or in runs.
TEST(LineBatcher, FollowsTheWorkersCountChangedUnderIt)
{
    const std::vector<Call> calls = RandomCalls(11, 30000);
    for (const bool inRuns : { false, true }) {
        for (const unsigned later : { 8u, 0u }) {
            Surface drawn(656, 416), expected(656, 416);
            WorkerPool threads(2);
            LineBatcher batcher(threads);
            std::vector<std::int32_t> run;
            for (std::size_t i = 0; i < calls.size(); ++i) {
                if (i == 100) threads.SetWorkers(later); // the lines so far wait in a batch
                const Call& call = calls[i];
                RasterLine(expected.Pixels(), 0xffff0000, call.x1, call.y1, call.x2, call.y2);
                if (!inRuns) {
                    batcher.Draw(drawn, 0xffff0000, call.x1, call.y1, call.x2, call.y2);
                    continue;
                }
                run.insert(run.end(), { call.x1, call.y1, call.x2, call.y2 });
                if (run.size() == 4 * 3000 || i + 1 == calls.size() || i + 1 == 100) {
                    batcher.DrawRun(drawn, 0xffff0000, run);
                    run.clear();
                }
            }
            batcher.Flush();
            EXPECT_EQ(drawn.pixels, expected.pixels)
                << (inRuns ? "in runs" : "one at a time") << ", then " << later << " workers";
        }
    }
}

TEST(LineBatcher, ReleaseFlushesTheLinesOfThatTargetOnlyAndGivesItsPixelsBack)
{
    Surface first(64, 64), second(64, 64);
    WorkerPool threads(2);
    LineBatcher batcher(threads);
    for (int i = 0; i < 5000; ++i)
        batcher.Draw(first, 0xffff0000, 0, i % 64, 63, 63 - i % 64);
    EXPECT_TRUE(first.lent);
    batcher.Release(second); // not the batcher's target: nothing happens
    EXPECT_TRUE(first.reported.IsEmpty());
    batcher.Flush();
    EXPECT_FALSE(first.reported.IsEmpty());
    EXPECT_TRUE(first.lent) << "a flush keeps the pixels";
    batcher.Release(first);
    EXPECT_FALSE(first.lent);
    EXPECT_EQ(first.pixels[0], 0xffff0000);
}

// A target asked to move its pixels while it has lent them (a window resized in a turn) only
// notes it; the batcher gives them back at its next line, run or turn, with every line queued so
// far on them, and the lines after it go on the new pixels.
TEST(LineBatcher, MeetsATargetThatWantsItsPixelsBackAtItsNextLineOrTurn)
{
    using platform::Threading::Step;
    for (const unsigned workers : { 0u, 3u }) {
        for (const int meetAt : { 0, 1, 2 }) { // a line, a run, a turn
            SCOPED_TRACE(testing::Message() << workers << " workers, met at " << meetAt);
            Surface drawn(40, 30), expected(40, 30);
            WorkerPool threads(workers);
            LineBatcher batcher(threads);
            for (int i = 0; i < 3000; ++i) {
                batcher.Draw(drawn, 0xffff0000, i % 40, 0, 39 - i % 40, 29);
                RasterLine(expected.Pixels(), 0xffff0000, i % 40, 0, 39 - i % 40, 29);
            }
            drawn.AskToGrowTo(90);
            expected.AskToGrowTo(90);
            EXPECT_EQ(drawn.width, 40) << "its pixels are lent";
            if (meetAt == 2) batcher.Present(Step::Large);
            const std::int32_t line[] = { 0, 15, 89, 15 };
            if (meetAt == 1)
                batcher.DrawRun(drawn, 0xffff0000, line);
            else
                batcher.Draw(drawn, 0xffff0000, line[0], line[1], line[2], line[3]);
            RasterLine(expected.Pixels(), 0xffff0000, line[0], line[1], line[2], line[3]);
            EXPECT_EQ(drawn.width, 90);
            batcher.Release(drawn);
            EXPECT_EQ(drawn.pixels, expected.pixels);
        }
    }
}

// Lines that wait in a batch not yet full reach the target in a turn: at once when the work
// waits for data, else once they have waited a turn; a full-speed run leaves them to the batch.
TEST(LineBatcher, PresentShowsABatchNotYetFullWhenTheWorkWaitsOrAfterATurn)
{
    using platform::Threading::Step;
    WorkerPool threads(2);
    LineBatcher batcher(threads);
    Surface waiting(64, 64), aging(64, 64);

    batcher.Draw(waiting, 0xffff0000, 0, 0, 63, 0);
    batcher.Present(Step::Large);
    EXPECT_EQ(waiting.pixels[0], 0u) << "a line just queued waits for its batch";
    batcher.Present(Step::Wait);
    EXPECT_EQ(waiting.pixels[0], 0xffff0000) << "shown while the work waits";
    EXPECT_FALSE(waiting.reported.IsEmpty());

    batcher.Draw(aging, 0xffff0000, 0, 5, 63, 5);
    batcher.Present(Step::Small);
    EXPECT_EQ(aging.pixels[5 * 64], 0u);
    batcher.Present(Step::Small);
    EXPECT_EQ(aging.pixels[5 * 64], 0xffff0000) << "shown once it has waited a turn";
    batcher.Release(aging);
}

// A worker that holds a mask and cannot run, as one that a neighbour of higher priority starves
// on the core it is held to, while every mask of a large target is held: the owner, wherever it
// meets the workers, lets them go once held up, and they run again (here: once told, or after
// a long while, which fails the test).
WorkerPool* poolOfTheHeldMasks = nullptr;
std::atomic<unsigned> masksHeldByStuckWorkers = 0;
std::atomic<bool> gaveUp = false;
void StuckUntilLetGo(unsigned)
{
    ++masksHeldByStuckWorkers;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (poolOfTheHeldMasks->Meets().HeldUp() == 0 && !gaveUp) {
        if (std::chrono::steady_clock::now() > until) gaveUp = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(LineBatcher, AnOwnerHeldUpByAWorkerHoldingAMaskLetsTheWorkersGo)
{
    using platform::Drawing::Masks;
    using platform::Threading::Step;
    for (const bool atATurn : { false, true }) {
        SCOPED_TRACE(atATurn ? "a turn merges" : "the owner draws a batch itself");
        // Room for two masks, fewer than the three threads.
        Surface drawn(3000, 3000), expected(3000, 3000);
        WorkerPool threads(2);
        LineBatcher batcher(threads);
        poolOfTheHeldMasks = &threads;
        masksHeldByStuckWorkers = 0;
        gaveUp = false;
        Masks::whileHeld = StuckUntilLetGo;
        std::mt19937 random(5);
        std::uniform_int_distribution<int> at(0, 2990), step(0, 9);
        for (int i = 0; i < 40 * 1024; ++i) {
            const int x = at(random), y = at(random), x2 = x + step(random), y2 = y + step(random);
            batcher.Draw(drawn, 0xffff0000, x, y, x2, y2);
            RasterLine(expected.Pixels(), 0xffff0000, x, y, x2, y2);
            if (i + 1 == 2 * 1024) { // both workers have a batch: each holds a mask, stuck
                while (masksHeldByStuckWorkers < 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (atATurn) batcher.Present(Step::Small);
            }
        }
        batcher.Release(drawn);
        Masks::whileHeld = nullptr;
        EXPECT_FALSE(gaveUp) << "the workers were let go only after a long while";
        EXPECT_GE(threads.Meets().HeldUp(), 1u);
        EXPECT_EQ(drawn.pixels, expected.pixels);
    }
}

// A run handed over with a lease on its values is drawn where it lies: the lease stays out while
// its lines wait for the workers (held off here as soon as they hold a mask), and ends once they
// are drawn; with no workers, or no room for masks, the run is drawn at once and nothing is kept.
std::atomic<bool> workersHeldOff = false;
void HeldOff(unsigned)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (workersHeldOff && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(LineBatcher, ARunKeptByALeaseIsDrawnWhereItLiesAndTheLeaseEndsOnceDrawn)
{
    using platform::Drawing::Masks;
    using platform::Threading::Lender;
    std::vector<std::int32_t> values;
    for (const Call& call : RandomCalls(13, 30 * 1024))
        values.insert(values.end(), { call.x1, call.y1, call.x2, call.y2 });
    struct Case {
        unsigned workers;
        int width, height;
        bool kept;
    };
    for (const Case c : { Case { 2, 656, 416, true }, Case { 0, 656, 416, false },
             Case { 2, 4100, 3100, false } }) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.width << " wide");
        Surface drawn(c.width, c.height), expected(c.width, c.height);
        for (std::size_t i = 0; i < values.size(); i += 4)
            RasterLine(expected.Pixels(), 0xffff0000, values[i], values[i + 1], values[i + 2],
                values[i + 3]);
        WorkerPool threads(c.workers);
        LineBatcher batcher(threads);
        Lender lender(threads.Meets());
        workersHeldOff = true;
        Masks::whileHeld = HeldOff;
        batcher.DrawRun(drawn, 0xffff0000, values, lender.Lend());
        EXPECT_EQ(lender.Out(), c.kept) << "kept while its lines wait for the workers";
        workersHeldOff = false;
        batcher.Flush();
        Masks::whileHeld = nullptr;
        EXPECT_FALSE(lender.Out()) << "every line is drawn";
        batcher.Release(drawn);
        EXPECT_EQ(drawn.pixels, expected.pixels);
    }
}

LineBatcher* drawnFromTheLoop = nullptr;
Surface* surfaceOfTheLoop = nullptr;
void LoopThatDraws()
{
    drawnFromTheLoop->Draw(*surfaceOfTheLoop, 0xffff0000, 0, 0, 7, 7);
}

TEST(LineBatcherDeathTest, IsUsedByItsOwnThreadAloneAndRunsHoldFourValuesALine)
{
#ifndef SEGDRAW_CHECK_CONTRACTS
    GTEST_SKIP() << "a build without contract checks";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WorkerPool threads(1);
            LineBatcher batcher(threads);
            Surface surface(8, 8);
            std::thread([&] { batcher.Draw(surface, 0xffff0000, 0, 0, 7, 7); }).join();
        },
        "used by the thread that made it alone");
    EXPECT_DEATH(
        {
            WorkerPool threads(1);
            LineBatcher batcher(threads);
            Surface surface(8, 8);
            const std::vector<std::int32_t> values(6, 1);
            batcher.DrawRun(surface, 0xffff0000, values);
        },
        "four values a line");
    // What Qt runs in a turn, a paint say, must not draw.
    EXPECT_DEATH(
        {
            WorkerPool threads(1);
            LineBatcher batcher(threads);
            Surface surface(8, 8);
            drawnFromTheLoop = &batcher;
            surfaceOfTheLoop = &surface;
            const platform::Threading::LoopTurns turns(LoopThatDraws, std::chrono::seconds(0));
            platform::Threading::OfferLoopTurn(platform::Threading::Step::Large);
        },
        "calls into the drawing");
}

} // namespace
