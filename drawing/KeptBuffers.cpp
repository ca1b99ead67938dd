#include "drawing/KeptBuffers.h"

#include "platform/threading/TouchPages.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace drawing {

namespace {

struct Keep {
    struct Slot {
        char* bytes;
        std::size_t size;
    };
    std::mutex mutex;
    std::vector<Slot> kept; // the longest kept first
    std::size_t out = 0; // taken and not given back
    std::size_t mostOut = 0; // kept + out never exceeds it
    std::size_t allocated = 0;

    ~Keep()
    {
        for (Slot& slot : kept)
            delete[] slot.bytes;
    }
};

Keep& TheKeep()
{
    static Keep keep;
    return keep;
}

} // namespace

KeptBuffer KeptBuffer::Take(std::size_t size)
{
    Keep& keep = TheKeep();
    char* evicted = nullptr;
    {
        const std::lock_guard lock(keep.mutex);
        const auto found = std::find_if(keep.kept.begin(), keep.kept.end(),
            [size](const Keep::Slot& slot) { return slot.size == size; });
        if (found != keep.kept.end()) {
            char* const bytes = found->bytes;
            keep.kept.erase(found);
            ++keep.out;
            return KeptBuffer(bytes, size);
        }
        // None of this size: a kept one of another size makes room for it, if the keep would
        // hold more than were ever out at once.
        if (!keep.kept.empty() && keep.kept.size() + keep.out + 1 > keep.mostOut) {
            evicted = keep.kept.front().bytes;
            keep.kept.erase(keep.kept.begin());
        }
    }
    delete[] evicted;
    char* const bytes = new char[size];
    const std::lock_guard lock(keep.mutex);
    ++keep.allocated;
    keep.mostOut = std::max(keep.mostOut, ++keep.out);
    // Room for it to come back to without allocating.
    keep.kept.reserve(keep.mostOut);
    return KeptBuffer(bytes, size);
}

KeptBuffer::KeptBuffer(KeptBuffer&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr))
    , size(std::exchange(other.size, 0))
{
}

KeptBuffer& KeptBuffer::operator=(KeptBuffer&& other) noexcept
{
    if (this != &other) {
        GiveBack();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

KeptBuffer::~KeptBuffer()
{
    GiveBack();
}

void KeptBuffer::GiveBack() noexcept
{
    if (!bytes) return;
    Keep& keep = TheKeep();
    const std::lock_guard lock(keep.mutex);
    --keep.out;
    keep.kept.push_back({ std::exchange(bytes, nullptr), size }); // within the room reserved
}

std::size_t KeptBuffer::Allocated()
{
    Keep& keep = TheKeep();
    const std::lock_guard lock(keep.mutex);
    return keep.allocated;
}

void ReadyKeptBuffers(std::span<const std::size_t> sizes) noexcept
{
    try {
        std::vector<KeptBuffer> held; // all at once, so that each size gets a buffer of its own
        held.reserve(sizes.size());
        for (std::size_t size : sizes) {
            held.push_back(KeptBuffer::Take(size));
            platform::Threading::TouchPages(held.back().Data(), size);
        }
    } catch (const std::bad_alloc&) {
        // Left for a press to take afresh, or to do without.
    }
}

} // namespace drawing
