#pragma once
// The operation behind the load-and-draw button, on a drawing area of the forms.

#include "platform/forms/Control.h"

namespace drawing {

// The point file, read from the current working directory on every run.
inline constexpr const char* kPointFileName = "body.txt";

// Reads the point file and draws each of its segments as a red line on `drawingArea`, then runs
// the second pass over the records after them (DrawPointFile.h). A division by zero in the
// second pass raises DivideByZeroError; the file is closed and the lines drawn so far stay, on
// every path.
void LoadAndDraw(platform::Forms::Control& drawingArea);

} // namespace drawing
