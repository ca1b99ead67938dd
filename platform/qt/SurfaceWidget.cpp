#include "platform/qt/SurfaceWidget.h"

#include "platform/qt/QtBridge.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <new>

namespace platform::Forms {

namespace {

// Bezier segments of the cardinal spline through `points`: each segment's control points
// lie along the chord of its neighbours, scaled by tension / 3.
QPainterPath CardinalSpline(std::span<const Drawing::Point> points, double tension)
{
    auto at = [&](std::ptrdiff_t i) {
        const auto last = std::ptrdiff_t(points.size()) - 1;
        return ToQt(points[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, last))]);
    };
    const double scale = tension / 3;
    QPainterPath path(at(0));
    for (std::ptrdiff_t i = 0; i + 1 < std::ptrdiff_t(points.size()); ++i) {
        const QPointF from = at(i);
        const QPointF to = at(i + 1);
        path.cubicTo(from + (to - at(i - 1)) * scale, to - (at(i + 2) - from) * scale, to);
    }
    return path;
}

} // namespace

SurfaceWidget::SurfaceWidget(std::function<void()> onClick)
    : onClick(std::move(onClick))
{
    // Growing keeps the old pixels where they were: only the new part needs painting.
    setAttribute(Qt::WA_StaticContents);
    setFocusPolicy(Qt::NoFocus);
}

SurfaceWidget::~SurfaceWidget()
{
    Drawing::LinePool::Shared().Release(*this);
}

QImage& SurfaceWidget::Image()
{
    Drawing::LinePool::Shared().Flush();
    FitImageToWidget();
    return image;
}

Drawing::PixelBuffer SurfaceWidget::Pixels()
{
    FitImageToWidget();
    // Without memory for the image a press cannot draw: it ends in that error rather than
    // drawing nowhere and saying nothing.
    if (image.isNull() && !size().isEmpty()) throw std::bad_alloc();
    return PixelsOf(image);
}

void SurfaceWidget::Drawn(Drawing::PixelRect changed)
{
    update(ToQt(changed));
}

void SurfaceWidget::DrawCurve(const Drawing::Pen& pen, std::span<const Drawing::Point> points)
{
    const QPainterPath path = CardinalSpline(points, 0.5);
    QPainter painter(&Image());
    painter.setPen(QPen(ToQt(pen.Color()), pen.Width()));
    painter.drawPath(path);
    update(path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    FitImageToWidget();
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.drawImage(event->rect().topLeft(), image, event->rect());
}

void SurfaceWidget::FitImageToWidget()
{
    if (image.size() == size()) return;
    // The lines queued for the old pixels go on them, and move with them.
    Drawing::LinePool::Shared().Release(*this);
    QImage resized(size(), QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&resized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
    }
    image = std::move(resized);
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event)
{
    pressed = event->button() == Qt::LeftButton;
}

// A click is a left press and release both inside the control.
void SurfaceWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    pressed = false;
    if (click && onClick) onClick();
}

} // namespace platform::Forms
