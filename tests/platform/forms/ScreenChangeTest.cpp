// A drawing area that holds marks while its window moves between screens of different scales,
// offscreen: the marks stay, resampled to the new screen's device pixels, and lines drawn after
// the move are drawn at its scale. CTest gives the platform its screens (Screens.json): one at a
// device pixel ratio of 1, and two at 2, one by the platform's own ratio (as on Wayland), the
// other by Qt's scaling from a dpi of 192 (as on X11).
#include "platform/drawing/ScaledLineRaster.h"
#include "platform/forms/PictureBox.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"
#include "tests/support/Surfaces.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace platform;
using testing_support::DifferingPixels;

constexpr QRgb kRed = 0xffff0000;

QScreen* ScreenNamed(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

// Moves the top-level widget onto the screen and lets it repaint there.
void MoveTo(QWidget& window, const QScreen& screen)
{
    window.move(screen.geometry().topLeft() + QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window.devicePixelRatioF() == screen.devicePixelRatio();
    })) << "the window did not reach "
        << screen.name().toStdString();
    QTest::qWait(20);
}

// The image at twice its resolution, each pixel a 2 x 2 block.
QImage Doubled(const QImage& image)
{
    QImage doubled(image.size() * 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < doubled.height(); ++y)
        for (int x = 0; x < doubled.width(); ++x)
            doubled.setPixel(x, y, image.pixel(x / 2, y / 2));
    return doubled;
}

int PixelsNeitherClearNorRed(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != 0 && image.pixel(x, y) != kRed;
    return count;
}

TEST(ScreenChange, MarksStayAndFollowTheNewScale)
{
    QScreen* const one = ScreenNamed("one");
    ASSERT_TRUE(one && one->devicePixelRatio() == 1) << "the platform's screens are not set up";
    for (const char* name : { "ratio-two", "dpi-192" }) {
        SCOPED_TRACE(name);
        QScreen* const two = ScreenNamed(name);
        ASSERT_TRUE(two && two->devicePixelRatio() == 2);

        Forms::PictureBox box;
        box.Size({ 40, 24 });
        QWidget& window = *Forms::NativeOf(box).widget;
        Forms::SurfaceWidget& surface = *Forms::NativeOf(box).surface;
        MoveTo(window, *one);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const Drawing::Pen red(Drawing::Color::Red);
        box.CreateGraphics().DrawLine(red, 2, 3, 30, 9);
        box.CreateGraphics().DrawLine(red, 36, 1, 33, 22);
        const QImage atOne = surface.Image().copy();
        ASSERT_EQ(atOne.size(), QSize(40, 24));

        MoveTo(window, *two);
        EXPECT_EQ(surface.Image().size(), QSize(80, 48));
        EXPECT_EQ(surface.Image().devicePixelRatio(), 2);
        EXPECT_EQ(DifferingPixels(surface.Image(), Doubled(atOne)), 0)
            << "each old pixel a 2 x 2 block";
        EXPECT_EQ(DifferingPixels(testing_support::Shown(window), Doubled(atOne)), 0)
            << "what Qt paints is the image, pixel for pixel";

        MoveTo(window, *one);
        EXPECT_EQ(DifferingPixels(surface.Image(), atOne), 0) << "and back again";

        // A move while a drawing context holds lines: those drawn before it go on the old
        // pixels and move with them, those drawn after it are drawn at the new scale.
        QImage before = atOne.copy();
        Drawing::RasterLine(PixelsOf(before), kRed, 2, 20, 12, 23);
        QImage expected = Doubled(before);
        Drawing::RasterScaledLine(PixelsOf(expected), kRed, { 2, 1 }, 4, 14, 28, 20);
        {
            Drawing::Graphics graphics = box.CreateGraphics();
            graphics.DrawLine(red, 2, 20, 12, 23);
            MoveTo(window, *two);
            graphics.DrawLine(red, 4, 14, 28, 20);
        }
        EXPECT_EQ(DifferingPixels(surface.Image(), expected), 0);
        EXPECT_EQ(PixelsNeitherClearNorRed(surface.Image()), 0);
        EXPECT_EQ(DifferingPixels(testing_support::Shown(window), expected), 0);
    }
}

} // namespace
