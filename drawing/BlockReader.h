#pragma once
// The point file, opened and read a block at a time. It opens read-only, creating and locking
// nothing, and never waits for a writer: a FIFO with none opens at once and reads as empty.
// While a writer holds it open, reads wait for its data, and the data ends when the last writer
// closes it. A file that cannot be opened (missing, a directory, unreadable) is not open. Free
// of Qt.
//
// A regular file is read at offsets, and its next block can be read ahead, in parts side by
// side on the process's workers, while the caller works on the one before: copying from the
// page cache takes one core as long as decoding takes them all.

#include "platform/threading/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drawing {

class BlockReader {
public:
    explicit BlockReader(const char* path);
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    bool IsOpen() const { return file.descriptor >= 0; }
    bool ReadsAhead() const { return regularFile; }
    // A regular file's size when it was opened, or 0 where it is not known; and how much has
    // been read of it.
    std::uint64_t Size() const { return size; }
    std::uint64_t BytesRead() const { return std::uint64_t(offset); }

    // Reads the next block, of up to `size` bytes, into `into`, now; how many it read, 0 at the
    // end of the data or on an error. A pipe's block is what it has, once it has something.
    std::size_t Read(char* into, std::size_t size);

    // For a regular file: starts reading the next block into `into`, in parts of `partSize` on
    // the workers. `into` stays the parts' until the block is finished.
    void StartReading(char* into, std::size_t size, std::size_t partSize);
    // Waits for the block started (the caller takes on other work meanwhile, and the message
    // loop gets its turns); how many bytes it holds: it ends where a part came short.
    std::size_t FinishReading();

private:
    struct alignas(64) Part {
        std::size_t wanted, got;
    };

    // Closes the file as the reader goes, after the parts it started.
    struct Descriptor {
        int descriptor = -1;
        ~Descriptor();
    };

    bool regularFile = false; // read at offsets; set by the opening below
    std::uint64_t size = 0; // likewise
    Descriptor file;
    std::int64_t offset = 0; // of the next block, in a regular file
    std::vector<Part> parts; // of the block being read
    // Last, so that however the reader ends, the parts it started end before it.
    platform::Threading::WorkerPool::Group reading;
};

} // namespace drawing
