#pragma once
// The widget behind a PictureBox: its background colour (the palette's window colour), and a
// backing image of its own size, at the screen's resolution, that holds whatever was drawn on
// it, so that the marks survive being covered or repainted. The image has the device pixels the
// window shows of the widget where it lies (DeviceArea.h), which at a fractional scale depend
// on its place in the window.
//
// It paints what has been put on its image, and calls nothing of the drawing: while it has lent
// its pixels to the line batcher (LineTarget.h), a new size or scale only marks them wanted back,
// and the image follows the widget once they are given back.

#include "platform/drawing/Surface.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace platform::Forms {

class SurfaceWidget final : public QWidget, public Drawing::Surface {
public:
    explicit SurfaceWidget(std::function<void()> onClick);
    // Only once its pixels are given back.
    ~SurfaceWidget() override;

    // The image, with every line put on it so far, in device pixels with the screen's device
    // pixel ratio set. It is transparent where nothing was drawn; pixels are premultiplied
    // 0xAARRGGBB.
    const QImage& Image();

    // Where the line batcher's lines go: the image's device pixels, at the screen's scale.
    Drawing::PixelBuffer LendPixels() override;
    Drawing::LineScale Scale() const override;
    void Drawn(Drawing::PixelRect changed) override;
    void GiveBackPixels() override;
    // Stroked by Qt, on the image.
    void DrawCurve(const Drawing::Pen& pen, std::span<const Drawing::Point> points) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The image at the widget's size and scale now, or once the pixels lent are given back.
    // Hidden widgets get no resize events, so the image also follows the widget on use.
    void FollowWidget();
    bool ImageFits() const;
    QSize DeviceSizeInWindow() const;
    void FitImageToWidget();

    std::function<void()> onClick;
    QImage image;
    Drawing::LineScale scale; // the image's device pixel ratio
    bool lent = false;
    bool pressed = false;
};

} // namespace platform::Forms
