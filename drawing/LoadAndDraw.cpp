/*
 * Joins a freshly opened point file to a control's graphics.
 */
#include "drawing/LoadAndDraw.h"

#include "drawing/DrawPointFile.h"
#include "drawing/PointFileStream.h"

namespace drawing {

void LoadAndDraw(platform::Forms::Control& drawingArea)
{
    // If it fails to open, the count stays 0 and nothing is drawn.
    PointFileStream body(kPointFileName);
    platform::Drawing::Graphics graphics = drawingArea.CreateGraphics();
    DrawPointFile(body, graphics, drawingArea.Size().Width);
}

} // namespace drawing
