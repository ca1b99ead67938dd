/*
 * Sends lines, in the pen's colour, to a batcher that may still hold them when the call returns,
 * strokes curves on the surface itself, and offers a loop turn in each drawing call, where Present
 * can show the lines queued so far.
 */
#include "platform/drawing/Graphics.h"

#include "platform/drawing/LineBatcher.h"
#include "platform/drawing/Surface.h"

#include <utility>

namespace platform::Drawing {

Graphics::Graphics(Surface& surface)
    : Graphics(surface, LineBatcher::Shared())
{
}

Graphics::Graphics(Surface& surface, LineBatcher& lines)
    : surface(surface)
    , lines(lines)
    , turnWork([this](Threading::Step step) { Present(step); })
{
}

Graphics::~Graphics()
{
    // Does nothing if the batcher has gone on to another surface: that change already put this
    // one's lines on it.
    lines.Release(surface);
}

void Graphics::OfferTurn(Threading::Step step) noexcept
{
    Threading::OfferLoopTurn(step);
}

void Graphics::Present(Threading::Step step) noexcept
{
    lines.Present(step);
}

void Graphics::DrawLine(const Pen& pen, int x1, int y1, int x2, int y2)
{
    lines.Draw(surface, pen.Color().ToArgb(), x1, y1, x2, y2);
    OfferTurn(Threading::Step::Small);
}

void Graphics::DrawSegments(
    const Pen& pen, std::span<const std::int32_t> coordinates, Threading::Lease keeps)
{
    lines.DrawRun(surface, pen.Color().ToArgb(), coordinates, std::move(keeps));
    OfferTurn(Threading::Step::Large);
}

void Graphics::DrawCurve(const Pen& pen, std::span<const Point> points)
{
    // Comes before the count check, so a curve with 0 or 1 points still offers a turn.
    OfferTurn(Threading::Step::Small);
    if (points.size() < 2) return;
    // The lines before the curve go under it, and the surface has its pixels back to stroke it.
    lines.Release(surface);
    surface.DrawCurve(pen, points);
}

} // namespace platform::Drawing
