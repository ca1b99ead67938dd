#pragma once
// Where the owner's thread meets its workers: every wait of the owner on a worker, for a job's
// end (WorkerPool.h), a mask let go (Masks.h) or a batch given back (BatchStore.h), goes
// through Await, and a worker that ends something the owner may wait for says so here
// (Finished). So the rules of waiting are written once:
// - a wait held up for kHeldUp by a worker (one that a neighbour of higher priority starves on a
//   core it is held to) lets the workers go from cores of their own at once, for the rest of the
//   work, whichever part waits;
// - a wait that may give the message loop its turns (WaitGivingTurns.h) has one between the
//   slices of its wait, a few milliseconds apart; every other wait gives none.
// A worker says it finished with an atomic count, and takes the lock only while the owner
// sleeps here, so that a job's end costs next to nothing when no one waits for it. Free of Qt.
//
// Calls that can wait: Await and Lock, on the owner's thread. Finished never waits.
//
// Contracts: the thread that made the meeting alone awaits there; any thread says it finished.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::Threading {

class Meeting {
public:
    // How long the owner waits for a worker before it lets the workers go from cores of their
    // own: past any share a fair neighbour takes, short of a freeze.
    static constexpr std::chrono::milliseconds kHeldUp { 50 };

    // What the owner waits for.
    class Awaited {
    public:
        // Whether it has come; takes it (locks a mask, say) where it has.
        virtual bool Came() = 0;
        // Does a piece of the work waited for here, if there is one (a job that no worker has
        // started): whether it did.
        virtual bool WorkHere() { return false; }

    protected:
        ~Awaited() = default;
    };

    // What a wait that gives turns does between its slices: `waited` says whether the slice
    // before was spent waiting, with nothing to do here.
    class Turns {
    public:
        virtual void Between(bool waited) noexcept = 0;

    protected:
        ~Turns() = default;
    };

    // `letGo` frees workers held to cores of their own; a meeting without one has nothing to
    // let go.
    explicit Meeting(std::function<void()> letGo = nullptr);
    Meeting(const Meeting&) = delete;
    Meeting& operator=(const Meeting&) = delete;

    // Until `awaited` has come, or `deadline` has passed; whether it came. Between looks it does
    // the work `awaited` has here, else sleeps until a worker finishes something, or a slice is
    // up. Once it has waited kHeldUp with nothing to do here, it lets the workers go. With
    // `turns`, a slice lasts kSlice, and `turns` is called between slices and after each piece
    // of work done here; without, the wait gives no turn.
    bool Await(Awaited& awaited, Turns* turns = nullptr,
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // Locks `mutex`, which workers hold a moment at a time and tell Finished when they let go:
    // the owner's lock, waiting here where a worker holds it.
    void Lock(std::mutex& mutex);

    // From any thread, once it has ended something the owner may wait for.
    void Finished() noexcept
    {
        finished.fetch_add(1, std::memory_order_seq_cst);
        if (sleeping.load(std::memory_order_seq_cst)) WakeOwner();
    }

    // How many waits have let the workers go, since the meeting was made.
    unsigned HeldUp() const { return heldUp.load(std::memory_order_relaxed); }

    // The longest a wait that gives turns goes without one.
    static constexpr std::chrono::milliseconds kSlice { 4 };

private:
    using Clock = std::chrono::steady_clock;

    // Sleeps until a worker has finished something since `seen`, or until `until`.
    void Sleep(std::uint64_t seen, Clock::time_point until);
    void WakeOwner() noexcept;

    const std::thread::id owner = std::this_thread::get_id();
    const std::function<void()> letGo;
    std::atomic<std::uint64_t> finished = 0; // how often a worker has finished something
    std::atomic<bool> sleeping = false; // the owner sleeps, or is about to, under the lock
    std::atomic<unsigned> heldUp = 0;
    std::mutex mutex;
    std::condition_variable ownerWakes;
};

} // namespace platform::Threading
