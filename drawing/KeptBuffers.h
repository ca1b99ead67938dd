#pragma once
// The reader's large buffers (its blocks, and the values decoded from them), kept from one press
// to the next: the system's fresh pages cost a fault each the first time they are written, and
// megabytes of them, faulted by many threads at once, make a press wait. A buffer taken from the
// keep goes back to it when its holder goes. The keep holds no more than were ever out at once,
// so that it holds what one press takes and nothing besides, and frees them when the process
// ends. The start-up readies what a press will take, while the window waits for its first click.
// The keep is the process's: the program takes from it on the window's thread alone, but tests
// and tools read on other threads too, so it keeps a lock, which costs nothing beside the
// megabytes each take hands out. Free of Qt.

#include <cstddef>
#include <span>

namespace drawing {

class KeptBuffer {
public:
    KeptBuffer() = default;
    // A buffer of `size` bytes, its contents left as they are: one kept of that size, or a new
    // one. Throws std::bad_alloc without memory.
    static KeptBuffer Take(std::size_t size);
    KeptBuffer(KeptBuffer&& other) noexcept;
    KeptBuffer& operator=(KeptBuffer&& other) noexcept;
    ~KeptBuffer(); // goes back to the keep

    char* Data() const { return bytes; }
    explicit operator bool() const { return bytes != nullptr; }

    // How many buffers have been allocated so far: a first press that allocates none met what
    // the start-up readied.
    static std::size_t Allocated();

private:
    KeptBuffer(char* bytes, std::size_t size)
        : bytes(bytes)
        , size(size)
    {
    }
    void GiveBack() noexcept;

    char* bytes = nullptr;
    std::size_t size = 0;
};

// Has the keep hold buffers of these sizes, all at once, their pages touched: for a warm-up.
void ReadyKeptBuffers(std::span<const std::size_t> sizes) noexcept;

} // namespace drawing
