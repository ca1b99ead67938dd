/*
 * Reads a count n from the point file, then n records of four integers drawn as lines, then n more
 * records that lead to one-point curves. Both passes share one stream, so the second goes on where
 * the first stopped.
 */
#include "models/PlainLoadAndDraw.h"

#include "drawing/LoadAndDraw.h"
#include "drawing/PointFileStream.h"
#include "drawing/WrappingArithmetic.h"
#include "platform/drawing/Pen.h"

#include <cstdint>
#include <utility>

namespace models {

using namespace drawing;
using platform::Drawing::Color;
using platform::Drawing::Pen;
using platform::Drawing::Point;

void PlainLoadAndDraw(platform::Forms::Control& drawingArea)
{
    // Zeros matter: a failed read leaves its target unchanged, so an unreadable count draws
    // nothing, and later failures reuse earlier values.
    std::int32_t n = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, m = 0, startX = 0, startY = 0, endX = 0;
    PointFileStream body(kPointFileName);
    body >> n;
    for (std::int32_t i = 0; i < n; ++i) {
        body >> x1 >> y1 >> x2 >> y2;
        drawingArea.CreateGraphics().DrawLine(Pen(Color::Red), x1, y1, x2, y2);
    }
    auto curveAt = [&](std::int32_t x, std::int32_t y) {
        const Point points[] = { { x, y } };
        drawingArea.CreateGraphics().DrawCurve(Pen(Color::Red), points);
    };
    for (std::int32_t j = 0; j < n; ++j) {
        body >> x1 >> y1 >> x2 >> y2;
        if (y1 != y2) {
            x1 = WrappingSubtract(x1, 1);
            y1 = WrappingSubtract(y1, 1);
            x2 = WrappingSubtract(x2, 1);
            y2 = WrappingSubtract(y2, 1);
            // Puts the larger y first: (1,5)-(4,9) shifts to (0,4)-(3,8), then swaps to
            // (3,8)-(0,4).
            if (y2 > y1) {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
        }
        for (std::int32_t k = 0; k < n; ++k) {
            y1 = y2;
            // Equal x values throw DivideByZeroError even for a zero dividend, ending the whole
            // draw.
            m = Divide(WrappingSubtract(y2, y1), WrappingSubtract(x2, x1));
            if (m != 0) {
                startX = WrappingSubtract(WrappingAdd(x2, WrappingMultiply(Divide(1, m), y1)),
                    WrappingMultiply(Divide(1, m), y2));
                startY = y2;
                endX = WrappingSubtract(startX, Divide(1, m));
            }
        }
        curveAt(startX, startY);
        // The body runs before the test, so each record reaching here draws at least two curves.
        do {
            startX = WrappingAdd(startX, 1);
            startY = WrappingAdd(startY, m);
            curveAt(startX, startY);
        } while (startX < endX);
    }
}

} // namespace models
