#pragma once
// The operation behind the load-and-draw button, on a drawing area of the forms.

#include "drawing/DrawPointFile.h"
#include "platform/forms/Control.h"

namespace drawing {

// Reads the point file (kPointFileName) and draws each of its segments as a red line on
// `drawingArea`, then runs the second pass over the records after them (DrawPointFile.h). A
// division by zero in the second pass raises DivideByZeroError; the file is closed and the lines
// drawn so far stay, on every path. A read error ends the data where it happened, and is said on
// standard error in one line, "<program>: cannot read body.txt: <error>"; nothing else about the
// file is.
void LoadAndDraw(platform::Forms::Control& drawingArea);

} // namespace drawing
