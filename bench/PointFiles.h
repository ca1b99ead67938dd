#pragma once
// Point files for the benchmarks, from a fixed seed so that every run draws the same picture.
//   in-area   SEGMENTS  end points inside the 656 x 416 area
//   spread    SEGMENTS  coordinates spread over -10000 to 10000
//   far       SEGMENTS  one segment in 20,000 in the area, the others with coordinates from
//                       -3,000,000 to 3,000,000
//   sweep     SEGMENTS  horizontal lines 100 pixels long, filling the area row by row from the
//                       top, many lines a row
//   spaces    BYTES     a count of 5, then nothing but spaces

#include <optional>
#include <string_view>

namespace bench {

enum class PointFileKind { InArea, Spread, Far, Sweep, Spaces };

// The kind of the name above; nothing for another name.
std::optional<PointFileKind> PointFileKindNamed(std::string_view name);

// Writes a point file of the kind, `amount` segments long (bytes for spaces); whether it could be
// written whole.
bool WritePointFile(const char* path, PointFileKind kind, long long amount);

} // namespace bench
