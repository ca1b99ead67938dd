#include "drawing/LoadAndDraw.h"

#include "drawing/DrawPointFile.h"
#include "drawing/PointFileStream.h"
#include "platform/forms/StandardError.h"

#include <cstring>

namespace drawing {

namespace {

// The reading ends here, where turns may be given, and not in the stream's end, which may run
// while an error unwinds the stack. A read error that ended the data is said; the window goes on.
void EndReading(PointFileStream& body) noexcept
{
    body.EndGivingTurns();
    if (const int error = body.ReadError())
        platform::Forms::SayOnStandardError(
            { "cannot read ", kPointFileName, ": ", std::strerror(error) });
}

} // namespace

void LoadAndDraw(platform::Forms::Control& drawingArea)
{
    PointFileStream body(kPointFileName);
    platform::Drawing::Graphics graphics = drawingArea.CreateGraphics();
    try {
        DrawPointFile(body, graphics, drawingArea.Size().Width);
    } catch (...) {
        EndReading(body);
        throw;
    }
    EndReading(body);
}

} // namespace drawing
