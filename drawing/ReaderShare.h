#pragma once
// What the point-file reader takes at a press on `workers` workers: the large buffers a stream
// holds at once (PointFileStream::BuffersAtOnce). For a budget of the memory a press on every
// core takes, which the program makes where it sees both (the start-up's, handed down by the
// program, and segdraw-render's).

#include "drawing/PointFileStream.h"

#include <cstddef>
#include <numeric>
#include <vector>

namespace drawing {

inline std::size_t ReaderBytes(unsigned workers)
{
    const std::vector<std::size_t> buffers = PointFileStream::BuffersAtOnce({}, workers);
    return std::accumulate(buffers.begin(), buffers.end(), std::size_t(0));
}

} // namespace drawing
