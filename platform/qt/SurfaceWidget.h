#pragma once
// The widget behind a PictureBox: its background colour (the palette's window colour), and a
// backing image of its own size, at the screen's resolution, that holds whatever was drawn on
// it, so that the marks survive being covered or repainted.

#include "platform/drawing/Surface.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace platform::Forms {

class SurfaceWidget final : public QWidget, public Drawing::Surface {
public:
    explicit SurfaceWidget(std::function<void()> onClick);
    ~SurfaceWidget() override;

    // The image, with every line drawn so far on it, in device pixels with the screen's device
    // pixel ratio set. It is transparent where nothing was drawn; pixels are premultiplied
    // 0xAARRGGBB.
    QImage& Image();

    // Where the line batcher's lines go: the image's device pixels, at the screen's scale.
    Drawing::PixelBuffer Pixels() override;
    Drawing::LineScale Scale() const override;
    void Drawn(Drawing::PixelRect changed) override;
    // Stroked by Qt, on the image.
    void DrawCurve(const Drawing::Pen& pen, std::span<const Drawing::Point> points) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Hidden widgets get no resize events, so the image follows the widget's size on use.
    void FitImageToWidget();

    std::function<void()> onClick;
    QImage image;
    Drawing::LineScale scale; // the image's device pixel ratio
    bool pressed = false;
    bool readied = false; // the line batcher, for its first lines
};

} // namespace platform::Forms
