#pragma once
// The load-and-draw operation on what it reads and what it draws with: free of Qt, so that it
// runs on a drawing area of the forms (LoadAndDraw.h) and on one in memory alike.

#include "drawing/PointFileStream.h"
#include "platform/drawing/Graphics.h"

namespace drawing {

// The point file, read from the current working directory on every run.
inline constexpr const char* kPointFileName = "body.txt";

// Reads the count and the segments from `body` and draws each segment as a red line through
// `graphics`, on a drawing area `areaWidth` pixels wide, then runs the second pass over the
// records after them. A division by zero in the second pass raises DivideByZeroError; the lines
// drawn so far stay. Reading and drawing may take turns of the message loop.
void DrawPointFile(PointFileStream& body, platform::Drawing::Graphics& graphics, int areaWidth);

// Readies what a press would otherwise take fresh: the reader's large buffers, their pages
// touched. For the start-up, while the window waits for its first click.
void ReadyForAPress() noexcept;

} // namespace drawing
