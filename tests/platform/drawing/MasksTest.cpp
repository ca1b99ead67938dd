// The masks on threads of their own: a mask is held by one batch at a time, a merge takes the
// masks no batch holds and waits for none while one is free, a batch leaves a mask the merge
// asked for while another is free, and a merge sets the pixels wherever a mask it took was set,
// and clears it.
#include "platform/drawing/Masks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using platform::Drawing::Masks;
using platform::Threading::Meeting;
using platform::Drawing::PixelBuffer;
using platform::Drawing::PixelRect;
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

// Batches on many threads against one set of pixels drawn directly: the same pixels, whatever
// mask each batch drew into and however the merges fell between them.
TEST(Masks, MergesWhatEveryBatchMarked)
{
    constexpr int kWidth = 37, kHeight = 11;
    Meeting meeting;
    Masks masks { meeting };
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

} // namespace
