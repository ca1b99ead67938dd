// A drawing area that holds marks while its window moves between screens of different scales,
// offscreen: the marks stay, resampled to the new screen's device pixels, and lines drawn after
// the move are drawn at its scale; and one repainted, resized and moved to another screen in the
// turns of a press. CTest gives the platform its screens (Screens.json): one at a device pixel
// ratio of 1, and two at 2, one by the platform's own ratio (as on Wayland), the other by Qt's
// scaling from a dpi of 192 (as on X11).
#include "drawing/LoadAndDraw.h"
#include "platform/drawing/ScaledLineRaster.h"
#include "platform/forms/PictureBox.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"
#include "platform/threading/LoopTurns.h"
#include "tests/support/Surfaces.h"
#include "tests/support/WorkingDirectory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What Qt runs in a press's turns: a repaint, a resize and a move to a screen of another scale,
// each posted from one turn and so run by the loop in it, while the press draws lines from a pipe
// that its writer fills until all three have come. None calls into the drawing: the line
// batcher checks it and would end the test. The lines run along the axes, which look the same
// drawn at a scale of 2 as drawn at 1 and doubled, so that the pixels are known exactly however
// the turns fell between them.
class PressedWhileQtRuns : public Forms::Object {
public:
    explicit PressedWhileQtRuns(Forms::PictureBox& box)
        : box(box)
    {
    }
    void Press(Forms::Object*, Forms::EventArgs*) { drawing::LoadAndDraw(box); }

private:
    Forms::PictureBox& box;
};

struct Steps {
    QWidget* window;
    QScreen* two;
    int turns = 0;
    std::atomic<bool> done = false;

    // A turn's work: the next step of the move.
    void Take() noexcept
    {
        Steps& s = *this;
        QWidget* const window = s.window;
        QScreen* const two = s.two;
        switch (++s.turns) {
        case 1:
            QMetaObject::invokeMethod(
                window, [window] { window->repaint(); }, Qt::QueuedConnection);
            break;
        case 2:
            QMetaObject::invokeMethod(
                window, [window] { window->resize(60, 30); }, Qt::QueuedConnection);
            break;
        case 3:
            QMetaObject::invokeMethod(
                window, [window, two] { window->move(two->geometry().topLeft() + QPoint(20, 20)); },
                Qt::QueuedConnection);
            break;
        default:
            s.done = window->devicePixelRatioF() == 2 && window->size() == QSize(60, 30);
        }
    }
};

TEST(ScreenChange, WhatQtRunsInTheTurnsOfAPressCallsNothingOfTheDrawing)
{
    QScreen* const one = ScreenNamed("one");
    QScreen* const two = ScreenNamed("ratio-two");
    ASSERT_TRUE(one && two && two->devicePixelRatio() == 2);
    const testing_support::WorkingDirectory folder;
    ASSERT_EQ(mkfifo("body.txt", 0600), 0);
    const int pipe = ::open("body.txt", O_RDWR | O_CLOEXEC); // the writer from the start
    ASSERT_GE(pipe, 0);

    Forms::PictureBox box;
    box.Size({ 40, 24 });
    QWidget& window = *Forms::NativeOf(box).widget;
    MoveTo(window, *one);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PressedWhileQtRuns pressed(box);
    box.Click += Forms::EventHandler(&pressed, &PressedWhileQtRuns::Press);

    // Lines within the area as it first is, in chunks; the last is horizontal, so that the
    // second pass divides by nothing.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(0, 39), y(0, 23), along(0, 1);
    constexpr int kChunks = 400, kChunkLines = 500;
    std::vector<testing_support::Segment> lines;
    std::vector<std::string> chunks;
    for (int c = 0; c < kChunks; ++c) {
        std::string chunk = c == 0 ? std::to_string(kChunks * kChunkLines) : "";
        for (int i = 0; i < kChunkLines; ++i) {
            const int x1 = x(random), y1 = y(random), other = along(random) ? x(random) : y(random);
            const bool horizontal = along(random) || (c + 1 == kChunks && i + 1 == kChunkLines);
            const testing_support::Segment line = horizontal
                ? testing_support::Segment { x1, y1, other % 40, y1 }
                : testing_support::Segment { x1, y1, x1, other % 24 };
            lines.push_back(line);
            chunk += " " + std::to_string(line.x1) + " " + std::to_string(line.y1) + " "
                + std::to_string(line.x2) + " " + std::to_string(line.y2);
        }
        chunks.push_back(chunk + "\n");
    }
    lines.back().x2 = lines.back().x1 == 39 ? 0 : 39;
    chunks.back() = chunks.back().substr(0, chunks.back().rfind(' ')) + " "
        + std::to_string(lines.back().y2) + "\n";
    // The chunks come slowly until the three steps have come, then at once.
    Steps steps { &window, two };
    std::thread writer([&] {
        for (const std::string& chunk : chunks) {
            if (::write(pipe, chunk.data(), chunk.size()) != ssize_t(chunk.size())) break;
            if (!steps.done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(pipe);
    });
    {
        const Threading::TurnWork turn([&steps](Threading::Step) { steps.Take(); });
        QTest::mouseClick(&window, Qt::LeftButton); // the press, run as a click's handler
    }
    writer.join();
    ASSERT_TRUE(steps.done) << "the press ended before the window had moved, after " << steps.turns
                            << " turns";

    Forms::SurfaceWidget& surface = *Forms::NativeOf(box).surface;
    const QImage expected = Doubled(testing_support::Expected({ 60, 30 }, lines));
    EXPECT_EQ(DifferingPixels(surface.Image(), expected), 0);
    EXPECT_EQ(DifferingPixels(testing_support::Shown(window), expected), 0);
}

} // namespace
