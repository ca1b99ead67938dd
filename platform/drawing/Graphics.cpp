#include "platform/drawing/Graphics.h"

#include "platform/drawing/LinePool.h"
#include "platform/threading/LoopTurns.h"
#include "platform/drawing/Surface.h"

#include <utility>

namespace platform::Drawing {

Graphics::Graphics(Surface& surface)
    : surface(&surface)
    , lines(&LinePool::Shared())
{
}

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

void Graphics::DrawSegments(const Pen& pen, std::span<const std::int32_t> coordinates)
{
    lines->DrawRun(*surface, pen.Color().ToArgb(), coordinates);
    Threading::OfferLoopTurn(Threading::Step::Large);
}

void Graphics::DrawCurve(const Pen& pen, std::span<const Point> points)
{
    Threading::OfferLoopTurn();
    if (points.size() < 2) return;
    lines->Flush(); // the lines before the curve go under it
    surface->DrawCurve(pen, points);
}

} // namespace platform::Drawing
