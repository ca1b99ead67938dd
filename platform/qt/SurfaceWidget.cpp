#include "platform/qt/SurfaceWidget.h"

#include "platform/contracts/Contract.h"
#include "platform/qt/QtBridge.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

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
    SEGDRAW_CONTRACT(!lent, "a drawing area goes only once its pixels are given back");
}

const QImage& SurfaceWidget::Image()
{
    FollowWidget();
    return image;
}

Drawing::PixelBuffer SurfaceWidget::LendPixels()
{
    FitImageToWidget();
    // Without memory for the image a press cannot draw: it ends in that error rather than
    // drawing nowhere and saying nothing.
    if (image.isNull() && !size().isEmpty()) throw std::bad_alloc();
    lent = true;
    WantPixelsBack(false);
    return PixelsOf(image);
}

void SurfaceWidget::GiveBackPixels()
{
    lent = false;
    WantPixelsBack(false);
    FollowWidget();
}

Drawing::LineScale SurfaceWidget::Scale() const
{
    return scale;
}

void SurfaceWidget::Drawn(Drawing::PixelRect changed)
{
    const qreal ratio = image.devicePixelRatio();
    update(QRectF(QRectF(ToQt(changed)).topLeft() / ratio, QRectF(ToQt(changed)).size() / ratio)
               .toAlignedRect());
}

void SurfaceWidget::DrawCurve(const Drawing::Pen& pen, std::span<const Drawing::Point> points)
{
    const QPainterPath path = CardinalSpline(points, 0.5);
    FollowWidget();
    QPainter painter(&image);
    painter.setPen(QPen(ToQt(pen.Color()), pen.Width()));
    painter.drawPath(path);
    update(path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void SurfaceWidget::paintEvent(QPaintEvent* event)
{
    FollowWidget();
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, palette().color(QPalette::Window));
    // The image's device pixels onto the screen's, one for one: no smoothing. An image that
    // does not fit the widget yet, its pixels being lent, is painted at its own ratio.
    const qreal ratio = image.devicePixelRatio();
    painter.drawImage(
        QRectF(area), image, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void SurfaceWidget::resizeEvent(QResizeEvent* /*event*/)
{
    FollowWidget();
}

void SurfaceWidget::FollowWidget()
{
    if (ImageFits()) return;
    if (lent)
        WantPixelsBack(true); // met by the drawing, on its side
    else
        FitImageToWidget();
}

bool SurfaceWidget::ImageFits() const
{
    const qreal ratio = devicePixelRatioF();
    return image.size() == (QSizeF(size()) * ratio).toSize() && image.devicePixelRatio() == ratio;
}

// The image is the widget's size at the screen's resolution: its logical size times the device
// pixel ratio, with the ratio set on the image, so that Qt paints it pixel for pixel. When the
// size or the ratio changes, what was drawn stays where it was, in logical pixels: at a new
// ratio each new pixel takes the old pixel under it, so that every pixel stays the background
// or pure red.
void SurfaceWidget::FitImageToWidget()
{
    SEGDRAW_CONTRACT(!lent, "the pixels lent stay where they are");
    if (ImageFits()) return;
    const qreal ratio = devicePixelRatioF();
    QImage resized((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    resized.setDevicePixelRatio(ratio);
    resized.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&resized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(
            QRectF(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio()), image);
    }
    image = std::move(resized);
    scale = Drawing::LineScale::FromDevicePixelRatio(ratio);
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
