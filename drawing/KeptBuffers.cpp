#include "drawing/KeptBuffers.h"

#include "platform/threading/WarmUp.h"

#include <array>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace drawing {

namespace {

// Three blocks and the values of two, what one stream holds, and one more.
constexpr std::size_t kMostKept = 6;

struct Keep {
    struct Slot {
        char* bytes = nullptr;
        std::size_t size = 0;
    };
    std::mutex mutex;
    std::array<Slot, kMostKept> slots;

    ~Keep()
    {
        for (Slot& slot : slots)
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
    {
        const std::lock_guard lock(keep.mutex);
        for (Keep::Slot& slot : keep.slots) {
            if (slot.bytes && slot.size == size)
                return KeptBuffer(std::exchange(slot.bytes, nullptr), size);
        }
    }
    return KeptBuffer(new char[size], size);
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
    {
        const std::lock_guard lock(keep.mutex);
        for (Keep::Slot& slot : keep.slots) {
            if (!slot.bytes) {
                slot = { std::exchange(bytes, nullptr), size };
                return;
            }
        }
    }
    delete[] std::exchange(bytes, nullptr);
}

void ReadyKeptBuffers(std::initializer_list<std::size_t> sizes) noexcept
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
