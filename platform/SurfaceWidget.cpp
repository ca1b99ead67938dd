#include "platform/qt/SurfaceWidget.h"

#include "platform/qt/QtBridge.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace platform::Forms {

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
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    return { reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
        image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb)) };
}

void SurfaceWidget::Drawn(Drawing::PixelRect changed)
{
    update(ToQt(changed));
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
