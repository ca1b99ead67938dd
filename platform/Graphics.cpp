/*
 * Draws lines and curves on a surface widget's image. DrawLine hands each line to the shared
 * LinePool, which may hold it back; the destructor flushes, so the lines are on the surface once
 * the Graphics is gone. DrawCurve paints directly with Qt and so has to flush first.
 */
#include "platform/Graphics.h"

#include "platform/LinePool.h"
#include "platform/LoopTurns.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"

#include <QPainter>
#include <QPainterPath>

namespace platform::Drawing {

namespace {

// Bezier segments of the cardinal spline through `points`: each segment's control points
// lie along the chord of its neighbours, scaled by tension / 3.
QPainterPath CardinalSpline(std::span<const Point> points, double tension)
{
    // Neighbours past either end are clamped to the end point, so the first and last segments need
    // no special case.
    auto at = [&](std::ptrdiff_t i) {
        const auto last = std::ptrdiff_t(points.size()) - 1;
        return ToQt(points[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, last))]);
    };
    const double scale = tension / 3;
    QPainterPath path(at(0));
    for (std::ptrdiff_t i = 0; i + 1 < std::ptrdiff_t(points.size()); ++i) {
        const QPointF from = at(i);
        const QPointF to = at(i + 1);
        // With tension 0.5 the scale is 1/6: for (0,0), (30,0), (60,30) the first segment's
        // control points are (5,0) and (20,-5).
        path.cubicTo(from + (to - at(i - 1)) * scale, to - (at(i + 2) - from) * scale, to);
    }
    return path;
}

} // namespace

Graphics::Graphics(Forms::SurfaceWidget& surface)
    : surface(&surface)
    , lines(&LinePool::Shared())
{
}

// The moved-from object loses its surface, so its destructor does not flush.
Graphics::Graphics(Graphics&& other) noexcept
    : surface(std::exchange(other.surface, nullptr))
    , lines(other.lines)
{
}

Graphics::~Graphics()
{
    if (surface) lines->Flush();
}

void Graphics::DrawLine(const Pen& pen, int x1, int y1, int x2, int y2)
{
    lines->Draw(*surface, pen.Color().ToArgb(), x1, y1, x2, y2);
    Threading::OfferLoopTurn();
}

void Graphics::DrawCurve(const Pen& pen, std::span<const Point> points)
{
    Threading::OfferLoopTurn();
    if (points.size() < 2) return;
    lines->Flush(); // the lines before the curve go under it
    const QPainterPath path = CardinalSpline(points, 0.5);
    QPainter painter(&surface->Image());
    painter.setPen(QPen(ToQt(pen.Color()), pen.Width()));
    painter.drawPath(path);
    surface->update(path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

} // namespace platform::Drawing
