#pragma once
// The point file's input stream: whitespace-separated decimal integers read one at a time,
// under text-mode rules (a Ctrl-Z byte ends the data).
//
// A read that fails leaves its target as it was and puts the stream into a failed state that
// lasts: every later read fails too. A file that cannot be opened (missing, a directory,
// unreadable) starts out failed.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace drawing {

class PointFileStream {
public:
    static constexpr std::size_t kDefaultChunkSize = 64 * 1024;

    // Opens read-only, creating and locking nothing; never waits for a writer. The file is read
    // `chunkSize` bytes at a time, so memory stays the same whatever its size.
    explicit PointFileStream(const char* path, std::size_t chunkSize = kDefaultChunkSize);
    ~PointFileStream();
    PointFileStream(const PointFileStream&) = delete;
    PointFileStream& operator=(const PointFileStream&) = delete;

    bool Failed() const { return failed; }
    // How many bytes of the file the reads have taken so far.
    std::uint64_t Consumed() const { return std::uint64_t(chunkStart + (next - buffer.get())); }

    // Skips whitespace, then takes an optional sign directly followed by the longest run of
    // decimal digits; the value must fit 32 bits. The byte after the digits stays unread.
    friend PointFileStream& operator>>(PointFileStream& stream, std::int32_t& target);

private:
    // Reads the next chunk; false when the data has ended.
    bool Refill();
    bool SkipWhitespace();
    bool ReadScalar(std::int32_t& target);
    bool ReadAcrossChunks(std::int32_t& target);
    bool Fail();

    std::size_t chunkSize;
    int descriptor = -1;
    bool failed = false;
    bool ended = false;
    std::int64_t chunkStart = 0; // where in the file the buffer's first byte came from
    // One chunk of the file, then a sentinel byte that is neither digit nor whitespace, so that
    // scans stop at the chunk's end without a bounds test, and room to load eight bytes at once
    // from anywhere up to the sentinel.
    std::unique_ptr<char[]> buffer;
    char* next = nullptr;
    char* end = nullptr;
};

} // namespace drawing
