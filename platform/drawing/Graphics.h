#pragma once
// Our graphics layer's drawing context on a control: straight lines and curves in a pen's
// colour, in the control's own pixels (origin top-left, y down), with no transformation.
// Nothing else.
//
// Drawing may take a turn of the message loop (LoopTurns.h), from one place, OfferTurn: while a
// context lives, a turn puts the lines drawn so far on the control's surface.

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Pen.h"
#include "platform/threading/Leases.h"
#include "platform/threading/LoopTurns.h"

#include <cstdint>
#include <span>

namespace platform::Drawing {

class LineBatcher;
class Surface;

// Obtained from a control, and used while the control lives, on the control's thread.
class Graphics {
public:
    // Lines go through the process's line batcher, or through `lines`.
    explicit Graphics(Surface& surface);
    Graphics(Surface& surface, LineBatcher& lines);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    // Every line drawn is on the control's surface, which has its pixels back and repaints them,
    // on every path out of the drawing code.
    ~Graphics();

    // Both end points included; any 32-bit coordinates, clipped to the control. Lines are
    // queued and drawn on every core; they reach the surface in time for anything that could
    // show their order: a curve, a pen of another colour, the end of the context. May take a
    // turn of the message loop.
    void DrawLine(const Pen& pen, int x1, int y1, int x2, int y2);

    // A line for each four coordinates x1 y1 x2 y2, as DrawLine draws them one by one: for
    // runs of them, which are queued at once; drawn where they are while `keeps` keeps them
    // (Leases.h), else copied first. May take a turn of the message loop.
    void DrawSegments(const Pen& pen, std::span<const std::int32_t> coordinates,
        Threading::Lease keeps = {});

    // A smooth curve (cardinal spline, tension 0.5) through the points. A curve needs two
    // points: with fewer it draws nothing. May take a turn of the message loop.
    void DrawCurve(const Pen& pen, std::span<const Point> points);

private:
    // The drawing's one offer of a turn, after each call.
    static void OfferTurn(Threading::Step step) noexcept;
    // What each turn does while the context lives: puts the lines drawn so far on the surface.
    void Present(Threading::Step step) noexcept;

    Surface& surface;
    LineBatcher& lines;
    Threading::TurnWork turnWork;
};

} // namespace platform::Drawing
