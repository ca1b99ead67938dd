#pragma once
// Every conversion between the layer's values and Qt's, in one place. Internal to the layer
// (and to tests and tools that look at real widgets and pixels).

#include "platform/drawing/Color.h"
#include "platform/drawing/Geometry.h"
#include "platform/drawing/LineRaster.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

inline QColor ToQt(Drawing::Color color)
{
    return QColor(color.R, color.G, color.B, color.A);
}

inline Drawing::Color FromQt(const QColor& color)
{
    return { std::uint8_t(color.alpha()), std::uint8_t(color.red()), std::uint8_t(color.green()),
        std::uint8_t(color.blue()) };
}

inline QPoint ToQt(Drawing::Point point)
{
    return { point.X, point.Y };
}

inline QSize ToQt(Drawing::Size size)
{
    return { size.Width, size.Height };
}
inline Drawing::Size FromQt(QSize size)
{
    return { size.width(), size.height() };
}

inline QRect ToQt(Drawing::PixelRect rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// The image's pixels, for the rasteriser; the image must be of a 32-bit ARGB format.
inline Drawing::PixelBuffer PixelsOf(QImage& image)
{
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    return { reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
        image.bytesPerLine() / std::ptrdiff_t(sizeof(QRgb)) };
}

} // namespace platform
