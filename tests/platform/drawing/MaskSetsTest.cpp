// The mask sets on threads of their own: a mask is held by one batch at a time, a set is merged
// once no batch draws into it and the merge waits for none, and a merge sets the pixels wherever
// a mask of the set was set, and clears it.
#include "platform/drawing/MaskSets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using platform::Drawing::MaskSets;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xffff0000;

TEST(MaskSets, AMaskIsHeldByOneBatchAtATime)
{
    MaskSets sets;
    sets.Make(3, 16, 4);
    std::atomic<int> shared = 0;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const MaskSets::Held mask(sets, t);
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

// A set left while a batch still draws into it is merged at a later call, once the batch has
// let go; the calls meanwhile wait for nothing, and batches that start go on in the other set.
TEST(MaskSets, TheSetLeftIsMergedOnceItsBatchesHaveEnded)
{
    MaskSets sets;
    sets.Make(2, 8, 8);
    std::vector<std::uint32_t> pixels(64, 0);
    const PixelBuffer buffer { pixels.data(), 8, 8, 8 };
    auto drawAt = [](const MaskSets::Held& mask, int x, int y) {
        mask->Buffer().pixels[y * 8 + x] = 1;
        mask->Marked({ x, y, x + 1, y + 1 });
    };

    std::atomic<bool> holding = false, letGo = false;
    std::thread slow([&] {
        const MaskSets::Held mask(sets, 0); // in the set current now
        drawAt(mask, 1, 1);
        holding = true;
        while (!letGo)
            std::this_thread::sleep_for(1ms);
    });
    while (!holding)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(sets.MergeLeftAndChange(buffer, kRed).IsEmpty()) << "nothing was left before";
    std::thread([&] { drawAt(MaskSets::Held(sets, 1), 2, 2); }).join(); // in the set current now
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_TRUE(sets.MergeLeftAndChange(buffer, kRed).IsEmpty())
            << "a batch still draws into the set left";
    EXPECT_EQ(pixels[9], 0u);
    EXPECT_EQ(pixels[18], 0u) << "the set current now is not merged";

    letGo = true;
    slow.join();
    EXPECT_FALSE(sets.MergeLeftAndChange(buffer, kRed).IsEmpty());
    EXPECT_EQ(pixels[9], kRed);
    EXPECT_EQ(pixels[18], 0u);
    EXPECT_FALSE(sets.MergeLeftAndChange(buffer, kRed).IsEmpty());
    EXPECT_EQ(pixels[18], kRed);
    EXPECT_TRUE(sets.MergeAll(buffer, kRed).IsEmpty()) << "merged masks are clear";
}

// Batches on many threads against one set of pixels drawn directly: the same pixels, whatever
// set each batch drew into and however the exchanges fell between them.
TEST(MaskSets, MergesWhatEveryBatchMarked)
{
    constexpr int kWidth = 37, kHeight = 11;
    MaskSets sets;
    sets.Make(4, kWidth, kHeight);
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0), expected(kWidth * kHeight, 0);
    const PixelBuffer buffer { pixels.data(), kWidth, kHeight, kWidth };
    for (int i = 0; i < kWidth * kHeight; i += 3)
        expected[std::size_t(i)] = kRed;

    std::atomic<int> next = 0;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i; (i = next.fetch_add(3)) < kWidth * kHeight;) {
                const MaskSets::Held mask(sets, t);
                mask->Buffer().pixels[i] = 1;
                mask->Marked({ i % kWidth, i / kWidth, i % kWidth + 1, i / kWidth + 1 });
            }
        });
    }
    while (next < kWidth * kHeight)
        sets.MergeLeftAndChange(buffer, kRed);
    for (std::thread& thread : threads)
        thread.join();
    sets.MergeAll(buffer, kRed);
    EXPECT_EQ(pixels, expected);
}

} // namespace
