#pragma once
// The point file's input stream: whitespace-separated decimal integers read one at a time,
// under text-mode rules (a Ctrl-Z byte ends the data).
//
// A read that fails leaves its target as it was and puts the stream into a failed state that
// lasts: every later read fails too. A file that cannot be opened (missing, a directory,
// unreadable) starts out failed.

#include <cstdint>
#include <memory>

namespace drawing {

class PointFileStream {
public:
    // Opens read-only, creating and locking nothing; never waits for a writer.
    explicit PointFileStream(const char* path);
    ~PointFileStream();
    PointFileStream(const PointFileStream&) = delete;
    PointFileStream& operator=(const PointFileStream&) = delete;

    bool Failed() const { return failed; }

    // Skips whitespace, then takes an optional sign directly followed by the longest run of
    // decimal digits; the value must fit 32 bits. The byte after the digits stays unread.
    friend PointFileStream& operator>>(PointFileStream& stream, std::int32_t& target);

private:
    // Reads the next chunk; false when the data has ended.
    bool Refill();
    bool SkipWhitespace();
    bool ReadAcrossChunks(std::int32_t& target);
    bool Fail();

    int descriptor = -1;
    bool failed = false;
    bool ended = false;
    // One chunk of the file and a sentinel byte after it that is neither digit nor whitespace,
    // so that scans stop at the chunk's end without a bounds test.
    std::unique_ptr<char[]> buffer;
    char* next = nullptr;
    char* end = nullptr;
};

} // namespace drawing
