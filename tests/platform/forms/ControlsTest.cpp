// The layer's controls on their own, offscreen: a button's keys and size, the dispatch of a
// click (the busy cursor, errors, clicks during a handler), and what a picture box shows.
#include "platform/forms/Button.h"
#include "platform/forms/PictureBox.h"
#include "platform/qt/NativeControl.h"
#include "tests/support/Surfaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace platform;
using Forms::EventArgs;
using Forms::EventHandler;
using Forms::Object;
using testing_support::Expected;

class ClickCounter {
public:
    int clicks = 0;
    void Count(Object*, EventArgs*) { ++clicks; }
};

TEST(Button, SpaceReturnAndKeypadEnterPressIt)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } keys[] = {
        { "Space", Qt::Key_Space, Qt::NoModifier, 1 },
        { "Return", Qt::Key_Return, Qt::NoModifier, 1 },
        { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1 },
        { "Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, 0 },
        { "a letter", Qt::Key_A, Qt::NoModifier, 0 },
    };
    for (const auto& key : keys) {
        Forms::Button button;
        ClickCounter counter;
        button.Click += EventHandler(&counter, &ClickCounter::Count);
        QTest::keyClick(Forms::NativeOf(button).widget, key.key, key.modifiers);
        EXPECT_EQ(counter.clicks, key.clicks) << key.name;
    }
}

// A handler runs with the busy cursor showing, and an error it raises goes no further. A lack of
// memory, as where a press found none even on one core, is said in words.
class Probe {
public:
    std::optional<Qt::CursorShape> cursor;
    bool shortOfMemory = false;
    void Handle(Object*, EventArgs*)
    {
        cursor = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                   : Qt::ArrowCursor;
        if (shortOfMemory) throw std::bad_alloc();
        throw std::runtime_error("probe");
    }
};

TEST(ClickDispatch, ShowsTheBusyCursorAndStopsErrorsBeforeQt)
{
    Forms::Button button;
    Probe probe;
    button.Click += EventHandler(&probe, &Probe::Handle);
    const std::string program = QApplication::applicationName().toStdString();
    for (const char* said : { "probe", "out of memory" }) {
        testing::internal::CaptureStderr();
        QTest::mouseClick(Forms::NativeOf(button).widget, Qt::LeftButton);
        EXPECT_EQ(
            testing::internal::GetCapturedStderr(), program + ": unhandled error: " + said + "\n");
        EXPECT_EQ(probe.cursor, Qt::WaitCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        probe.shortOfMemory = true;
    }
    EXPECT_EQ(button.Size(), Drawing::Size(75, 23)) << "a button's default size";
}

// A click that reaches a control while a handler runs, made not by the user's input (Qt holds
// that) but by code, such as an assistive tool's, waits for the handler as the user's would.
class Nesting {
public:
    std::vector<std::string> log;
    QAbstractButton* other = nullptr;
    void First(Object*, EventArgs*)
    {
        log.push_back("first begins");
        other->click();
        log.push_back("first ends");
    }
    void Second(Object*, EventArgs*) { log.push_back("second"); }
};

TEST(ClickDispatch, AClickDuringAHandlerRunsAfterIt)
{
    Forms::Button first, second;
    Nesting nesting;
    nesting.other = static_cast<QAbstractButton*>(Forms::NativeOf(second).widget.data());
    first.Click += EventHandler(&nesting, &Nesting::First);
    second.Click += EventHandler(&nesting, &Nesting::Second);
    QTest::mouseClick(Forms::NativeOf(first).widget, Qt::LeftButton);
    EXPECT_EQ(nesting.log, (std::vector<std::string> { "first begins", "first ends", "second" }));
}

TEST(PictureBox, ShowsItsBackColorUnderWhatIsDrawn)
{
    Forms::PictureBox box;
    box.Size({ 8, 4 });
    box.BackColor({ 255, 30, 60, 200 });
    box.CreateGraphics().DrawLine(Drawing::Pen(Drawing::Color::Red), 0, 0, 7, 0);
    const QImage shown = Forms::NativeOf(box).widget->grab().toImage();
    EXPECT_EQ(shown.pixelColor(3, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(3, 2), QColor(30, 60, 200));
    EXPECT_EQ(box.BackColor(), Drawing::Color({ 255, 30, 60, 200 }));
}

TEST(PictureBox, CurvesNeedTwoPoints)
{
    Forms::PictureBox box;
    box.Size({ 20, 20 });
    const Drawing::Point one[] = { { 10, 10 } };
    box.CreateGraphics().DrawCurve(Drawing::Pen(Drawing::Color::Red), one);
    EXPECT_EQ(
        testing_support::DifferingPixels(testing_support::Shown(box), Expected({ 20, 20 }, {})), 0);

    const Drawing::Point three[] = { { 2, 2 }, { 10, 16 }, { 18, 2 } };
    box.CreateGraphics().DrawCurve(Drawing::Pen(Drawing::Color::Red), three);
    const QImage drawn = testing_support::Shown(box);
    for (const Drawing::Point& point : three)
        EXPECT_EQ(drawn.pixel(point.X, point.Y), 0xffff0000) << point.X << ", " << point.Y;
}

} // namespace
