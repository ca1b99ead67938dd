// The batch store with batches given back on other threads: none is handed out twice at once,
// the count of those out is right when all are back, and once it has grown to what is in
// flight it makes no more.
#include "platform/drawing/BatchStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using platform::Drawing::Batch;
using platform::Drawing::BatchStore;
using platform::Threading::Meeting;

TEST(BatchStore, HandsOutEachBatchOnceAtATimeAndTakesThemBackFromAnyThread)
{
    Meeting meeting;
    BatchStore store(64, meeting);
    std::mutex mutex;
    // The drawers sleep while there is nothing to give back: spinning, four of them on two
    // cores leave the thread that takes the batches a fraction of its time.
    std::condition_variable queued;
    std::set<Batch*> out;
    std::vector<Batch*> queue;
    bool done = false;
    std::atomic<int> twice = 0;
    std::vector<std::thread> drawers;
    for (int t = 0; t < 4; ++t) {
        drawers.emplace_back([&] {
            for (;;) {
                Batch* batch = nullptr;
                {
                    std::unique_lock lock(mutex);
                    queued.wait(lock, [&] { return !queue.empty() || done; });
                    if (queue.empty()) return;
                    batch = queue.back();
                    queue.pop_back();
                    out.erase(batch);
                }
                store.GiveBack(*batch);
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        while (store.Out() >= 16) // as the batcher holds back
            std::this_thread::yield();
        Batch& batch = store.Take();
        EXPECT_TRUE(batch.empty());
        EXPECT_GE(batch.capacity(), 64u);
        batch.push_back({ i, 0, 0, 0 });
        {
            const std::lock_guard lock(mutex);
            if (!out.insert(&batch).second) ++twice;
            queue.push_back(&batch);
        }
        queued.notify_one();
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    queued.notify_all();
    for (std::thread& drawer : drawers)
        drawer.join();
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(store.Out(), 0u);
    EXPECT_LE(store.Made(), 17u) << "no more than were out at once, and one";
}

TEST(BatchStore, ReadiesBatchesThatLaterTakesUse)
{
    Meeting meeting;
    BatchStore store(1024, meeting);
    store.Ready(5);
    EXPECT_EQ(store.Made(), 5u);
    EXPECT_EQ(store.Out(), 0u);
    std::vector<Batch*> taken;
    for (int i = 0; i < 5; ++i)
        taken.push_back(&store.Take());
    EXPECT_EQ(store.Made(), 5u);
    for (Batch* batch : taken)
        store.GiveBack(*batch);
}

} // namespace
