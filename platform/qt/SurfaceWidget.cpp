#include "platform/qt/SurfaceWidget.h"

#include "platform/contracts/Contract.h"
#include "platform/drawing/DeviceArea.h"
#include "platform/qt/QtBridge.h"

#include <QMouseEvent>
#include <QMoveEvent>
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
    // The image's first pixel lies within half a device pixel of the widget's top-left, so a
    // logical pixel more on each side covers the device pixels changed.
    const qreal ratio = image.devicePixelRatio();
    update(QRectF(QRectF(ToQt(changed)).topLeft() / ratio, QRectF(ToQt(changed)).size() / ratio)
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1));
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
    const qreal ratio = devicePixelRatioF();
    if (image.devicePixelRatio() != ratio) {
        // Pixels lent across a change of screen: scaled into place until they are given back.
        painter.drawImage(
            QRectF(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio()), image);
        return;
    }
    // The image's device pixels onto the window's, one for one, its first pixel on the device
    // pixel where Qt puts the widget's top-left (DeviceArea.h): painted in device pixels, with
    // no scaling to round or smooth. The part painted is a pixel larger on each side than the
    // area, and Qt clips it to the area.
    const QRect inImage = QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio)
                              .toAlignedRect()
                              .adjusted(-1, -1, 1, 1)
                              .intersected(image.rect());
    if (inImage.isEmpty()) return;
    const QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
        image.format()); // the same pixels, at a ratio of one
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.drawImage(inImage.topLeft(), pixels, inImage);
}

void SurfaceWidget::moveEvent(QMoveEvent* /*event*/)
{
    FollowWidget();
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
    return image.size() == DeviceSizeInWindow() && image.devicePixelRatio() == ratio;
}

QSize SurfaceWidget::DeviceSizeInWindow() const
{
    const QPoint inWindow = mapTo(window(), QPoint(0, 0));
    return ToQt(
        Drawing::DeviceSize({ inWindow.x(), inWindow.y() }, FromQt(size()), devicePixelRatioF()));
}

// The image is the widget's size at the screen's resolution: the device pixels Qt gives the
// widget in its window (DeviceArea.h), with the ratio set on the image. When the
// size or the ratio changes, what was drawn stays where it was, in logical pixels: at a new
// ratio each new pixel takes the old pixel under it, so that every pixel stays the background
// or pure red.
void SurfaceWidget::FitImageToWidget()
{
    SEGDRAW_CONTRACT(!lent, "the pixels lent stay where they are");
    if (ImageFits()) return;
    const qreal ratio = devicePixelRatioF();
    QImage resized(DeviceSizeInWindow(), QImage::Format_ARGB32_Premultiplied);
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
