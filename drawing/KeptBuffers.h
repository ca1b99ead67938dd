#pragma once
// The reader's large buffers (its blocks, and the values decoded from them), kept from one press
// to the next: the system's fresh pages cost a fault each the first time they are written, and
// megabytes of them, faulted by many threads at once, make a press wait. A buffer taken from
// the keep goes back to it when its holder goes; the keep holds a few, and frees them when the
// process ends. The start-up readies those a press will take, while the window waits for its
// first click. Used on the window's thread. Free of Qt.

#include <cstddef>
#include <initializer_list>

namespace drawing {

class KeptBuffer {
public:
    KeptBuffer() = default;
    // A buffer of `size` bytes, its contents left as they are: one kept of that size, or a new
    // one. Throws std::bad_alloc without memory.
    static KeptBuffer Take(std::size_t size);
    KeptBuffer(KeptBuffer&& other) noexcept;
    KeptBuffer& operator=(KeptBuffer&& other) noexcept;
    ~KeptBuffer(); // goes back to the keep, or is freed if the keep is full

    char* Data() const { return bytes; }
    explicit operator bool() const { return bytes != nullptr; }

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

// Has the keep hold buffers of these sizes, their pages touched: for a warm-up.
void ReadyKeptBuffers(std::initializer_list<std::size_t> sizes) noexcept;

} // namespace drawing
