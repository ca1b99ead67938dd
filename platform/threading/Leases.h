#pragma once
// Memory lent to jobs past the call that handed it over: a lender, made by the owner of the
// memory beside it, hands out leases, which the jobs that use the memory hold until they are done
// with it. The owner frees or reuses the memory only once every lease has ended, and may wait for
// that where it meets its workers (Meeting.h), which the last lease to end tells. A lease names
// nothing of what it keeps, so that a layer below the memory's owner can hold one: the line
// batcher keeps the reader's decoded values with one until they are drawn. Free of Qt.
//
// Calls that can wait: AwaitLeases, on the pool's owner. A lease's end never waits.
//
// Contracts: a lender ends with no lease out; leases are lent on the lender's thread, and copied
// and ended on any.

#include "platform/threading/Meeting.h"
#include "platform/threading/WorkerPool.h"

#include <atomic>
#include <cstddef>
#include <utility>

namespace platform::Threading {

class Lender;

class Lease {
public:
    // Keeps nothing: for memory that outlives whatever uses it.
    Lease() = default;
    Lease(const Lease& other) noexcept;
    Lease(Lease&& other) noexcept
        : lender(std::exchange(other.lender, nullptr))
    {
    }
    Lease& operator=(Lease other) noexcept
    {
        std::swap(lender, other.lender);
        return *this;
    }
    ~Lease();

    explicit operator bool() const { return lender != nullptr; }

private:
    friend class Lender;
    explicit Lease(Lender* lender)
        : lender(lender)
    {
    }

    Lender* lender = nullptr;
};

class Lender {
public:
    // The last lease to end tells `meeting`, where the owner waits for it.
    explicit Lender(Meeting& meeting);
    ~Lender();
    Lender(const Lender&) = delete;
    Lender& operator=(const Lender&) = delete;

    Lease Lend();
    // Whether a lease is out; once none is, the jobs that held them are done with the memory.
    bool Out() const { return out.load(std::memory_order_acquire) != 0; }

private:
    friend class Lease;
    void Held() noexcept { out.fetch_add(1, std::memory_order_relaxed); }
    void Ended() noexcept;

    Meeting& meeting;
    std::atomic<std::size_t> out = 0;
};

// Until every lease of `lender` has ended; meanwhile the pool's jobs that a caller may run, of any
// group, run here, and with `turns` the message loop has its turns between them (Meeting.h).
void AwaitLeases(WorkerPool& pool, const Lender& lender, Meeting::Turns* turns = nullptr);

} // namespace platform::Threading
