#include "platform/drawing/BatchStore.h"

#include "platform/contracts/Contract.h"
#include "platform/threading/TouchPages.h"

#include <new>

namespace platform::Drawing {

BatchStore::BatchStore(std::size_t lines, Threading::Meeting& meeting)
    : lines(lines)
    , meeting(meeting)
{
}

std::unique_lock<std::mutex> BatchStore::LockSpares()
{
    meeting.Lock(mutex);
    return std::unique_lock(mutex, std::adopt_lock);
}

void BatchStore::CheckOwner() const
{
    SEGDRAW_CONTRACT(std::this_thread::get_id() == owner,
        "batches are taken by the thread that made their store alone");
}

Batch& BatchStore::Take()
{
    CheckOwner();
    {
        const std::unique_lock lock = LockSpares();
        if (!spares.empty()) {
            Batch* const batch = spares.back();
            spares.pop_back();
            out.fetch_add(1, std::memory_order_relaxed);
            return *batch;
        }
    }
    // More out than ever before: one more, with room among the spares for it to come back to
    // without allocating, on whichever thread is done with it.
    {
        const std::unique_lock lock = LockSpares();
        spares.reserve(batches.size() + 1);
    }
    Batch made;
    made.reserve(lines);
    Batch& kept = batches.emplace_back(std::move(made));
    ++this->made;
    out.fetch_add(1, std::memory_order_relaxed);
    return kept;
}

void BatchStore::GiveBack(Batch& batch) noexcept
{
    Threading::Meeting& told = meeting; // the pool's, which outlives the store's use
    batch.clear();
    {
        const std::lock_guard lock(mutex);
        spares.push_back(&batch); // within the room made for it
    }
    out.fetch_sub(1, std::memory_order_release);
    told.Finished();
}

void BatchStore::Ready(std::size_t count) noexcept
{
    std::vector<Batch*> taken;
    try {
        taken.reserve(count);
        while (taken.size() < count) {
            Batch& batch = Take();
            taken.push_back(&batch);
            Threading::TouchPages(batch.data(), lines * sizeof(BatchedLine));
        }
    } catch (const std::bad_alloc&) {
        // The rest are left for the lines to make when they come, or to do without.
    }
    for (Batch* batch : taken)
        GiveBack(*batch);
}

} // namespace platform::Drawing
