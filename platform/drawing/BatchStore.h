#pragma once
// The line batcher's batches of the lines it copies (those given one at a time), kept from one
// use to the next at stable addresses, so that once the store has grown to what is in flight a
// press's lines cost no allocation; the batcher keeps no more out than it budgets. Free of Qt.
//
// Calls that can wait: Take, for a thread that is giving a batch back (a moment, unless the
// system has put that thread aside), where the owner meets the workers (Meeting.h), which lets
// them go when it is held up. GiveBack waits only for the owner's Take.
//
// Contracts: the thread that made the store alone takes batches; any thread gives one back,
// once, when it is done with it.

#include "platform/threading/Meeting.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::Drawing {

// One line of a batch, in logical pixels.
struct BatchedLine {
    std::int32_t x1, y1, x2, y2;
};
using Batch = std::vector<BatchedLine>;

class BatchStore {
public:
    // For batches of up to `lines` lines each; the owner waits for the threads giving batches
    // back at `meeting`, which they tell when they have.
    BatchStore(std::size_t lines, Threading::Meeting& meeting);
    BatchStore(const BatchStore&) = delete;
    BatchStore& operator=(const BatchStore&) = delete;

    // An empty batch with room for its lines: one given back, or a new one. Throws
    // std::bad_alloc without the memory for a new one.
    Batch& Take();
    // From the thread done with it; within the room made when it was taken.
    void GiveBack(Batch& batch) noexcept;
    // Batches taken and not given back yet.
    std::size_t Out() const { return out.load(std::memory_order_acquire); }
    // How many batches have been made so far, for a warm-up to be seen to have readied them.
    std::size_t Made() const { return made; }
    // Has `count` batches at least, their pages touched, so that the first lines cost what later
    // ones do; as many as the memory allows.
    void Ready(std::size_t count) noexcept;

private:
    void CheckOwner() const;
    // The owner's lock of the spares.
    std::unique_lock<std::mutex> LockSpares();

    const std::size_t lines;
    Threading::Meeting& meeting;
    const std::thread::id owner = std::this_thread::get_id();
    std::deque<Batch> batches; // every batch made; the owner's alone
    std::size_t made = 0;
    std::atomic<std::size_t> out = 0;
    std::mutex mutex;
    std::vector<Batch*> spares; // those not taken, under `mutex`
};

} // namespace platform::Drawing
