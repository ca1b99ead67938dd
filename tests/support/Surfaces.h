#pragma once
// What the screen gets of a drawing area, and the image that a list of lines should give.

#include "platform/drawing/LineRaster.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "platform/forms/PictureBox.h"

#include <QImage>

#include <initializer_list>
#include <vector>

namespace testing_support {

struct Segment {
    int x1, y1, x2, y2;
};

// What the screen gets of a drawing area: its widget painted as Qt paints it (so lines still
// queued are missing), with the background made transparent, to compare with Expected.
inline QImage Shown(QWidget& area)
{
    const QImage painted = area.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb background = area.palette().color(QPalette::Window).rgba();
    QImage shown(painted.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            shown.setPixel(x, y, painted.pixel(x, y) == background ? 0 : painted.pixel(x, y));
    return shown;
}

inline QImage Shown(platform::Forms::PictureBox& box)
{
    return Shown(*NativeOf(box).widget);
}

// Red lines on a transparent image, drawn by the rasteriser itself: tests of the operation
// check which lines it drew, the rasteriser's own tests check their pixels.
inline QImage Expected(QSize size, const std::vector<Segment>& segments)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const platform::Drawing::PixelBuffer pixels = platform::PixelsOf(image);
    for (const Segment& s : segments)
        platform::Drawing::RasterLine(pixels, 0xffff0000, s.x1, s.y1, s.x2, s.y2);
    return image;
}

inline int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace testing_support
