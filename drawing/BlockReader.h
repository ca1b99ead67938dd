#pragma once
// The point file, opened and read a block at a time. It opens read-only, creating and locking
// nothing, and never waits for a writer: a FIFO with none opens at once and reads as empty.
// While a writer holds it open, reads wait for its data, and the data ends when the last writer
// closes it. A file that cannot be opened (missing, a directory, unreadable) is not open. Free
// of Qt.

#include <cstddef>
#include <cstdint>

namespace drawing {

class BlockReader {
public:
    explicit BlockReader(const char* path);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    bool IsOpen() const { return descriptor >= 0; }

    // Reads the next block, of up to `size` bytes, into `into`; how many it read, 0 at the end
    // of the data or on an error. A pipe's block is what it has, once it has something. A
    // regular file is read at offsets. With `partSize` > 0 a block
    // larger than that is read in parts of that size, side by side on the workers, and ends
    // where a part came short: copying from the page cache takes one core as long as decoding
    // takes them all.
    std::size_t Read(char* into, std::size_t size, std::size_t partSize);

private:
    std::size_t ReadInParts(char* into, std::size_t size, std::size_t partSize);

    bool regularFile = false; // read at offsets; set by the opening below
    int descriptor = -1;
    std::int64_t offset = 0; // of the next block, in a regular file
};

} // namespace drawing
