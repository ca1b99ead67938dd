#include "drawing/DrawPointFile.h"

#include "drawing/WrappingArithmetic.h"
#include "platform/drawing/Color.h"
#include "platform/drawing/Pen.h"

#include <cstdint>
#include <new>
#include <span>
#include <utility>

namespace drawing {

using platform::Drawing::Color;
using platform::Drawing::Graphics;
using platform::Drawing::Pen;
using platform::Drawing::Point;

namespace {

// The values of one run, all starting at 0: a failed read keeps what a variable held.
struct Values {
    std::int32_t count = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t slope = 0;
    std::int32_t startX = 0, startY = 0, endX = 0;
};

// Reading and drawing give the message loop its turns, and they alone: a read may wait for the
// file with turns, and a line or a run of them may offer one. In a turn the window repaints what
// was drawn so far and answers the desktop; input waits for the press to end. The calls that
// may take one say so.

void ReadRecord(PointFileStream& body, Values& v)
{
    body >> v.x1 >> v.y1 >> v.x2 >> v.y2; // may take turns
}

void HoldRecord(Values& v, const std::int32_t* record)
{
    v.x1 = record[0];
    v.y1 = record[1];
    v.x2 = record[2];
    v.y2 = record[3];
}

void DrawSegments(PointFileStream& body, Values& v, Graphics& graphics, const Pen& pen)
{
    for (std::int32_t i = 0; i < v.count;) {
        // Whole records decoded ahead go to the drawing context as one run of lines, drawn as
        // the iterations would draw them one by one: where they were decoded, kept there until
        // drawn.
        const std::span<const std::int32_t> run = body.TakeRecords(std::size_t(v.count - i));
        if (!run.empty()) {
            graphics.DrawSegments(pen, run, body.RecordsLease()); // may take a turn
            HoldRecord(v, &run[run.size() - 4]);
            i += std::int32_t(run.size() / 4);
            continue;
        }
        ReadRecord(body, v);
        graphics.DrawLine(pen, v.x1, v.y1, v.x2, v.y2); // may take a turn
        ++i;
        // Every later read fails as well, so every later iteration would draw this very
        // line again, which changes no pixel.
        if (body.Failed()) return;
    }
}

void CurveThrough(Graphics& graphics, const Pen& pen, std::int32_t x, std::int32_t y)
{
    const Point point { x, y };
    graphics.DrawCurve(pen, std::span(&point, 1)); // may take a turn
}

// One step of the inner loop. It first makes y1 equal to y2, so the slope is always 0 and
// the start and end are never moved here; x1 equal to x2 divides by zero.
void InnerStep(Values& v)
{
    v.y1 = v.y2;
    v.slope = Divide(WrappingSubtract(v.y2, v.y1), WrappingSubtract(v.x2, v.x1));
    // Never taken, since the slope is 0. It stays because it is the step's own rule for a
    // slope, which a change to the line above would bring into play; it costs one comparison.
    if (v.slope != 0) {
        const std::int32_t inverse = Divide(1, v.slope);
        v.startX = WrappingSubtract(
            WrappingAdd(v.x2, WrappingMultiply(inverse, v.y1)), WrappingMultiply(inverse, v.y2));
        v.startY = v.y2;
        v.endX = WrappingSubtract(v.startX, inverse);
    }
}

// The arithmetic of an iteration of the second pass, after its reads: it lowers the end points
// and orders them, then runs the inner loop, whose count steps are identical: one stands for
// them all. x1 equal to x2 divides by zero.
void SecondPassArithmetic(Values& v)
{
    if (v.y1 != v.y2) {
        v.x1 = WrappingSubtract(v.x1, 1);
        v.y1 = WrappingSubtract(v.y1, 1);
        v.x2 = WrappingSubtract(v.x2, 1);
        v.y2 = WrappingSubtract(v.y2, 1);
        if (v.y2 > v.y1) {
            std::swap(v.x1, v.x2);
            std::swap(v.y1, v.y2);
        }
    }
    InnerStep(v);
}

void RunSecondPass(PointFileStream& body, Values& v, Graphics& graphics, const Pen& pen,
    std::int64_t rightmostMark)
{
    for (std::int32_t j = 0; j < v.count;) {
        // Past the drawing area's right edge, where each iteration's two curve calls can mark
        // nothing and only move one pixel further right, an iteration that reads a whole
        // record differs from the last only in whether it divides by zero. A run of records
        // decoded ahead then stands for as many iterations: up to the first that divides,
        // which divides as its iteration would, or to the last, whose values it holds.
        const bool pastTheEdge = v.startX > rightmostMark && v.startX >= v.endX && v.slope == 0;
        if (pastTheEdge) {
            const std::span<const std::int32_t> run = body.TakeRecords(std::size_t(v.count - j));
            if (!run.empty()) {
                std::size_t record = 0;
                while (record + 4 < run.size() && run[record] != run[record + 2])
                    record += 4;
                HoldRecord(v, &run[record]);
                SecondPassArithmetic(v);
                const auto iterations = std::int32_t(record / 4 + 1);
                v.startX = WrappingAdd(v.startX, iterations);
                j += iterations;
                continue;
            }
        }
        // From here on the reads change nothing and y1 == y2 (the last inner step made it
        // so), so each iteration repeats the last one's arithmetic, which did not divide by
        // zero, and only moves its two curve calls one pixel to the right: there they can mark
        // nothing.
        if (j > 0 && body.Failed() && v.y1 == v.y2 && pastTheEdge) return;

        ReadRecord(body, v);
        SecondPassArithmetic(v);

        CurveThrough(graphics, pen, v.startX, v.startY);
        do {
            v.startX = WrappingAdd(v.startX, 1);
            v.startY = WrappingAdd(v.startY, v.slope);
            CurveThrough(graphics, pen, v.startX, v.startY);
        } while (v.startX < v.endX);
        ++j;
    }
}

} // namespace

void ReadyForAPress() noexcept
{
    try {
        const unsigned workers = platform::Threading::WorkerPool::Shared().Workers();
        ReadyKeptBuffers(PointFileStream::BuffersAtOnce({}, workers));
    } catch (const std::bad_alloc&) {
        // Left for the press to take afresh.
    }
}

void DrawPointFile(PointFileStream& body, Graphics& graphics, int areaWidth)
{
    Values values;
    body >> values.count; // may take turns
    // One drawing context and pen serve the whole run.
    const Pen pen(Color::Red);
    DrawSegments(body, values, graphics, pen);
    RunSecondPass(body, values, graphics, pen, std::int64_t(areaWidth) + pen.Width());
}

} // namespace drawing
