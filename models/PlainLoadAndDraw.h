#pragma once
// The load-and-draw operation as plain loops, step by step with no shortcut: a fresh drawing
// context and pen for every call, every iteration of every loop run. Costs N squared steps, so
// it serves small files only, as the model the real operation must match pixel for pixel.

#include "platform/forms/Control.h"

namespace models {

void PlainLoadAndDraw(platform::Forms::Control& drawingArea);

} // namespace models
