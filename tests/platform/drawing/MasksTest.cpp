// The masks on threads of their own: a mask is held by one batch at a time, a merge takes the
// masks no batch holds and waits for none while one is free, a batch leaves a mask the merge
// asked for while another is free, and a merge sets the pixels wherever a mask it took was set,
// and nothing it merged shows again; on every merge path, lines drawn into masks and merged are
// the lines drawn on the pixels.
#include "platform/drawing/Masks.h"

#include "platform/drawing/ScaledLineRaster.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Drawing::LineScale;
using platform::Drawing::Masks;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using platform::Drawing::StepPath;
using platform::Threading::Meeting;
using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xffff0000;

TEST(Masks, AMaskIsHeldByOneBatchAtATime)
{
    Meeting meeting;
    Masks masks { meeting };
    masks.Make(3, 16, 4);
    std::atomic<int> shared = 0;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const Masks::Held mask(masks, t);
                std::atomic_ref<std::uint8_t> holders(mask->Buffer().pixels[0]);
                if (holders.fetch_add(1) != 0) ++shared;
                mask->Buffer().pixels[1] += 1; // a write that races if two hold the mask
                holders.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 0);
}

void DrawAt(const Masks::Held& mask, int x, int y)
{
    mask->Buffer().pixels[y * 8 + x] = 1;
    mask->Marked({ x, y, x + 1, y + 1 });
}

// A batch on a thread of its own that draws one pixel and holds its mask until let go.
class SlowBatch {
public:
    SlowBatch(Masks& masks, unsigned thread, int x, int y)
        : worker([this, &masks, thread, x, y] {
            const Masks::Held mask(masks, thread);
            DrawAt(mask, x, y);
            holding = true;
            while (!letGo)
                std::this_thread::sleep_for(1ms);
        })
    {
        while (!holding)
            std::this_thread::sleep_for(1ms);
    }
    ~SlowBatch() { End(); }
    void End()
    {
        letGo = true;
        if (worker.joinable()) worker.join();
    }

private:
    std::atomic<bool> holding = false, letGo = false;
    std::thread worker;
};

// Masks over pixels of 8 x 8, as many as a test makes.
class MasksOnEightByEight : public testing::Test {
protected:
    Meeting meeting;
    Masks masks { meeting };
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(64, 0);
    const PixelBuffer buffer { pixels.data(), 8, 8, 8 };
};

// A mask that a batch holds through a merge is merged at a later one, once the batch has let
// go; the merges meanwhile wait for nothing and take the masks no batch holds.
TEST_F(MasksOnEightByEight, AMaskHeldThroughAMergeIsMergedOnceItsBatchHasEnded)
{
    masks.Make(2, 8, 8);

    SlowBatch slow(masks, 0, 1, 1);
    std::thread([&] { DrawAt(Masks::Held(masks, 1), 2, 2); }).join(); // the other mask
    EXPECT_FALSE(masks.MergeFree(buffer, kRed).IsEmpty());
    EXPECT_EQ(pixels[18], kRed) << "the mask no batch holds is merged";
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_TRUE(masks.MergeFree(buffer, kRed).IsEmpty()) << "a batch still holds the other";
    EXPECT_EQ(pixels[9], 0u);

    slow.End();
    EXPECT_FALSE(masks.MergeFree(buffer, kRed).IsEmpty());
    EXPECT_EQ(pixels[9], kRed);
    EXPECT_TRUE(masks.MergeAll(buffer, kRed).IsEmpty()) << "merged masks are clear";
}

// A mask that a merge could not take, a batch that starts leaves to the next merge while
// another is free, though it is its own thread's.
TEST_F(MasksOnEightByEight, ABatchLeavesAMaskAskedForWhileAnotherIsFree)
{
    masks.Make(3, 8, 8);

    {
        SlowBatch first(masks, 0, 1, 1); // thread 0's own mask
        EXPECT_TRUE(masks.MergeFree(buffer, kRed).IsEmpty()); // and asks for it
    }
    SlowBatch next(masks, 0, 3, 3); // thread 0 again, its own mask free but asked for
    EXPECT_FALSE(masks.MergeFree(buffer, kRed).IsEmpty());
    EXPECT_EQ(pixels[9], kRed) << "the mask asked for was left to the merge";
    EXPECT_EQ(pixels[27], 0u) << "the batch holds the mask it took instead";
    next.End();
    masks.MergeFree(buffer, kRed);
    EXPECT_EQ(pixels[27], kRed);
}

// Where batches hold every mask, as where there are fewer masks than threads, a merge waits for
// one of them to end, so that what is drawn keeps showing.
TEST_F(MasksOnEightByEight, WithEveryMaskHeldAMergeWaitsForOne)
{
    masks.Make(1, 8, 8);

    SlowBatch slow(masks, 0, 1, 1);
    std::thread ender([&] {
        std::this_thread::sleep_for(20ms);
        slow.End();
    });
    EXPECT_FALSE(masks.MergeFree(buffer, kRed).IsEmpty());
    EXPECT_EQ(pixels[9], kRed);
    ender.join();
}

// What a merge took stays merged and is never merged again: a line drawn in another colour after
// it, into the same mask, sets only its own pixels in that colour.
TEST_F(MasksOnEightByEight, WhatAMergeTookIsNotMergedAgain)
{
    masks.Make(1, 8, 8);
    DrawAt(Masks::Held(masks, 0), 1, 1);
    masks.MergeFree(buffer, kRed);
    constexpr std::uint32_t kBlue = 0xff0000ff;
    {
        const Masks::Held mask(masks, 0);
        DrawAt(mask, 0, 0);
        DrawAt(mask, 3, 3); // around the pixel merged before
    }
    const PixelRect merged = masks.MergeAll(buffer, kBlue);
    EXPECT_EQ(merged.left, 0);
    EXPECT_EQ(merged.bottom, 4);
    EXPECT_EQ(pixels[9], kRed);
    EXPECT_EQ(pixels[0], kBlue);
    EXPECT_EQ(pixels[27], kBlue);
    masks.MergeAll(buffer, kBlue);
    EXPECT_EQ(pixels[9], kRed) << "nothing is left to merge";
}

std::vector<StepPath> MergePaths()
{
    std::vector<StepPath> paths { StepPath::Plain };
    if (platform::Drawing::HasVectorSteps()) paths.push_back(StepPath::Vector);
    return paths;
}

std::string Name(StepPath path)
{
    return path == StepPath::Plain ? "plain merge" : "vector merge";
}

// Batches on many threads against one set of pixels drawn directly: the same pixels, whatever
// mask each batch drew into and however the merges fell between them.
TEST(Masks, MergesWhatEveryBatchMarked)
{
    for (const StepPath path : MergePaths()) {
        SCOPED_TRACE(Name(path));
        constexpr int kWidth = 37, kHeight = 11;
        Meeting meeting;
        Masks masks { meeting, path };
        masks.Make(4, kWidth, kHeight);
        std::vector<std::uint32_t> pixels(kWidth * kHeight, 0), expected(kWidth * kHeight, 0);
        const PixelBuffer buffer { pixels.data(), kWidth, kHeight, kWidth };
        for (int i = 0; i < kWidth * kHeight; i += 3)
            expected[std::size_t(i)] = kRed;

        std::atomic<int> next = 0;
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                for (int i; (i = next.fetch_add(3)) < kWidth * kHeight;) {
                    const Masks::Held mask(masks, t);
                    mask->Buffer().pixels[i] = 1;
                    mask->Marked({ i % kWidth, i / kWidth, i % kWidth + 1, i / kWidth + 1 });
                }
            });
        }
        while (next < kWidth * kHeight)
            masks.MergeFree(buffer, kRed);
        for (std::thread& thread : threads)
            thread.join();
        masks.MergeAll(buffer, kRed);
        EXPECT_EQ(pixels, expected);
    }
}

// Lines drawn into masks, a few at a time into whichever mask a hold takes, merged now and then
// and at the end, against the same lines drawn on the pixels: lines at random, near the area and
// anywhere in 32 bits, and the edge cases (along each axis, diagonal, of no length, clipped at
// each edge and corner), at scales of one and above, odd ones among them, onto pixels whose rows
// are longer than the area's and hold something already, on every merge path. The area is
// wider than one 64-byte step of the vector merge, and not a multiple of it.
TEST(Masks, LinesDrawnIntoMasksAndMergedAreTheLinesDrawnOnThePixels)
{
    constexpr int kLogicalWidth = 83, kLogicalHeight = 29;
    constexpr std::uint32_t kBackground = 0xff102030;
    constexpr int kMax = INT_MAX, kMin = INT_MIN;
    const int w = kLogicalWidth - 1, h = kLogicalHeight - 1;
    std::vector<std::array<int, 4>> lines = {
        // the edges, the diagonals, lines of no length
        { 0, 0, w, 0 },
        { 0, h, w, h },
        { 0, 0, 0, h },
        { w, 0, w, h },
        { 0, 0, h, h },
        { w, 0, w - h, h },
        { 5, 5, 5, 5 },
        { w, h, w, h },
        { 0, 0, 0, 0 },
        // through each corner, across the edges, just outside
        { -10, -10, 10, 10 },
        { w - 10, -10, w + 10, 10 },
        { -10, h + 10, 10, h - 10 },
        { w + 10, h + 10, w - 10, h - 10 },
        { -5, 3, w + 5, 7 },
        { 3, -5, 9, h + 5 },
        { w / 2, -1, w / 2, h + 1 },
        { -1, -1, -1, -1 },
        { w + 1, 2, w + 1, 2 },
        // from one end of 32 bits to the other
        { kMin, kMin, kMax, kMax },
        { kMin, 3, kMax, 5 },
        { kMax, kMin, kMin, kMax },
    };
    std::mt19937 random(36);
    std::uniform_int_distribution<int> nearX(-20, kLogicalWidth + 20),
        nearY(-20, kLogicalHeight + 20);
    std::uniform_int_distribution<int> any(kMin, kMax);
    for (int i = 0; i < 400; ++i)
        lines.push_back({ nearX(random), nearY(random), nearX(random), nearY(random) });
    for (int i = 0; i < 40; ++i)
        lines.push_back({ any(random), nearY(random), any(random), nearY(random) });

    for (const LineScale scale : { LineScale { 1, 1 }, LineScale { 11, 10 }, LineScale { 23, 20 },
             LineScale { 3, 2 }, LineScale { 2, 1 }, LineScale { 3, 1 } }) {
        const int width
            = (kLogicalWidth * scale.numerator + scale.denominator - 1) / scale.denominator;
        const int height
            = (kLogicalHeight * scale.numerator + scale.denominator - 1) / scale.denominator;
        const int stride = width + 5;
        std::vector<std::uint32_t> expected(std::size_t(stride) * std::size_t(height), kBackground);
        const PixelBuffer direct { expected.data(), width, height, stride };
        for (const auto& [x1, y1, x2, y2] : lines)
            platform::Drawing::RasterScaledLine(direct, kRed, scale, x1, y1, x2, y2);

        for (const StepPath path : MergePaths()) {
            SCOPED_TRACE(Name(path) + " at " + std::to_string(scale.numerator) + "/"
                + std::to_string(scale.denominator));
            Meeting meeting;
            Masks masks { meeting, path };
            masks.Make(3, width, height);
            std::vector<std::uint32_t> pixels(expected.size(), kBackground);
            const PixelBuffer buffer { pixels.data(), width, height, stride };
            for (std::size_t i = 0; i < lines.size(); i += 7) {
                const Masks::Held mask(masks, unsigned(i / 7 % 3));
                for (std::size_t j = i; j < std::min(i + 7, lines.size()); ++j) {
                    const auto& [x1, y1, x2, y2] = lines[j];
                    mask->Marked(platform::Drawing::RasterScaledLine(
                        mask->Buffer(), 1, scale, x1, y1, x2, y2));
                }
                if (i % 5 == 0) masks.MergeFree(buffer, kRed);
            }
            masks.MergeAll(buffer, kRed);
            EXPECT_EQ(pixels, expected);
        }
    }
}

} // namespace
