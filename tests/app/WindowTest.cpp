// The main window offscreen: its layout, the keyboard focus, its drawing area, what assistive
// technology is told of it, closing, an error escaping a press, and the first press after the
// start-up's warm-ups.
#include "app/Form1.h"
#include "drawing/KeptBuffers.h"
#include "platform/drawing/LineBatcher.h"
#include "platform/drawing/SystemColors.h"
#include "platform/forms/Application.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "app/WarmUps.h"
#include "platform/startup/WinMain.h"
#include "platform/threading/Thread.h"
#include "platform/threading/WorkerPool.h"
#include "tests/support/Quits.h"
#include "tests/support/Surfaces.h"
#include "tests/support/WorkingDirectory.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace platform;
using testing_support::DifferingPixels;
using testing_support::Expected;

// Counts how often the window is released.
class ObservedForm : public Form1 {
public:
    int disposals = 0;

protected:
    void Dispose(bool disposing) override
    {
        ++disposals;
        Form1::Dispose(disposing);
    }
};

class Window : public testing::Test {
protected:
    QWidget& Top() { return *Forms::NativeOf(form).widget; }
    QWidget& Child(const char* name)
    {
        QWidget* const child = Top().findChild<QWidget*>(name);
        if (!child) throw std::runtime_error(std::string("the window has no control ") + name);
        return *child;
    }
    QImage Surface() { return Child("pictureBox1").grab().toImage(); }
    QImage Drawn() { return testing_support::Shown(Child("pictureBox1")); }
    void Click(const char* name) { QTest::mouseClick(&Child(name), Qt::LeftButton); }

    void Show()
    {
        Top().show();
        QApplication::setActiveWindow(&Top());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Top()));
    }

    testing_support::WorkingDirectory folder;
    ObservedForm form;
};

// What a user meets: the title, the client area, the drawing area and the buttons where the
// window's design puts them, wholly inside the window and clear of one another.
TEST_F(Window, OpensAsDesigned)
{
    Show();
    EXPECT_EQ(Top().windowTitle(), "Form1");
    EXPECT_EQ(Top().size(), QSize(784, 438));
    const struct {
        const char* name;
        QRect geometry;
        const char* caption;
    } controls[] = {
        { "pictureBox1", QRect(16, 8, 656, 416), nullptr },
        { "button1", QRect(696, 64, 75, 32), "nacitaj a kresli" },
        { "button2", QRect(696, 256, 75, 23), "ukonci" }, // the default size of a button
    };
    for (const auto& control : controls) {
        const QWidget& widget = Child(control.name);
        EXPECT_TRUE(widget.isVisible()) << control.name;
        EXPECT_EQ(widget.geometry(), control.geometry) << control.name;
        EXPECT_TRUE(Top().rect().contains(widget.geometry())) << control.name;
        for (const auto& other : controls) {
            if (&other != &control) {
                EXPECT_FALSE(widget.geometry().intersects(other.geometry))
                    << control.name << " overlaps " << other.name;
            }
        }
        if (control.caption) {
            EXPECT_EQ(static_cast<const QAbstractButton&>(widget).text(), control.caption);
        }
    }
    EXPECT_EQ(Child("pictureBox1").palette().color(QPalette::Window),
        ToQt(Drawing::SystemColors::ActiveCaptionText()));
}

TEST_F(Window, TabAndShiftTabMoveBetweenTheTwoButtonsOnly)
{
    Show();
    EXPECT_EQ(QApplication::focusWidget(), &Child("button1"));
    EXPECT_TRUE(Top().testAttribute(Qt::WA_KeyboardFocusChange))
        << "the focus shows from the start";
    for (const char* next : { "button2", "button1", "button2" }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), &Child(next));
    }
    for (const char* next : { "button1", "button2" }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), &Child(next));
    }
    EXPECT_EQ(Child("pictureBox1").focusPolicy(), Qt::NoFocus);
}

// With no window manager the window may never be the active one; Tab still goes by its own
// focus.
TEST_F(Window, TabMovesBetweenTheButtonsOfAWindowThatIsNotActive)
{
    Show();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(Top().isActiveWindow());
    for (const char* next : { "button2", "button1", "button2" }) {
        QTest::keyClick(Top().focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Top().focusWidget(), &Child(next));
    }
}

TEST_F(Window, ClickingTheDrawingAreaChangesNothing)
{
    Show();
    folder.WritePointFile("1 10 10 100 100");
    Click("button1");
    const QImage before = Surface();
    QWidget* const focus = QApplication::focusWidget();
    Click("pictureBox1");
    EXPECT_EQ(DifferingPixels(Surface(), before), 0);
    EXPECT_EQ(QApplication::focusWidget(), focus);
}

TEST_F(Window, AnErrorFromAPressIsReportedAndTheWindowGoesOn)
{
    Show();
    folder.WritePointFile(
        "2 0 0 50 50 100 10 100 90"); // vertical last: the second pass divides by zero
    testing::internal::CaptureStderr();
    Click("button1");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
        QApplication::applicationName().toStdString() + ": unhandled error: division by zero\n");
    EXPECT_EQ(DifferingPixels(
                  Drawn(), Expected({ 656, 416 }, { { 0, 0, 50, 50 }, { 100, 10, 100, 90 } })),
        0);
    EXPECT_TRUE(Top().isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor must go";
}

// What assistive technology is told: the window is a frame named by its title, the drawing
// area a picture named by its control's name, each button a push button named by its caption
// that can be pressed.
TEST_F(Window, TellsAssistiveTechnologyWhatEachPartIs)
{
    Show();
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
        bool pressable;
    } parts[] = {
        { &Top(), QAccessible::Window, "Form1", false },
        { &Child("pictureBox1"), QAccessible::Graphic, "pictureBox1", false },
        { &Child("button1"), QAccessible::Button, "nacitaj a kresli", true },
        { &Child("button2"), QAccessible::Button, "ukonci", true },
    };
    for (const auto& part : parts) {
        QAccessibleInterface* const described = QAccessible::queryAccessibleInterface(part.widget);
        ASSERT_NE(described, nullptr) << part.name;
        EXPECT_EQ(described->role(), part.role) << part.name;
        EXPECT_EQ(described->text(QAccessible::Name).toStdString(), part.name);
        QAccessibleActionInterface* const actions = described->actionInterface();
        EXPECT_EQ(
            actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
            part.pressable)
            << part.name;
    }
}

// The line batcher's masks and batches and the reader's buffers that a press makes fresh, or
// allocates: a first press after the warm-ups makes none, so that it costs what a later one does.
// Each test is a process of its own, whose first press this is.
class FirstPress : public Window {
protected:
    void SetUp() override
    {
        std::string file = "100000";
        for (int i = 0; i < 100000; ++i)
            file += " " + std::to_string(i % 600) + " 5 " + std::to_string(600 - i % 600) + " 400";
        folder.WritePointFile(file);
        Show();
    }
    static std::size_t MadeFresh()
    {
        return Drawing::LineBatcher::Shared().Made() + drawing::KeptBuffer::Allocated();
    }
};

TEST_F(FirstPress, MakesItsMasksBatchesAndBuffersWithoutTheWarmUps)
{
    Threading::WorkerPool::Shared().Start();
    const std::size_t before = MadeFresh();
    Click("button1");
    EXPECT_GT(MadeFresh(), before);
}

TEST_F(FirstPress, MakesNoneAfterTheWarmUps)
{
    Startup::RunWarmUps(ProgramWarmUps());
    const std::size_t before = MadeFresh();
    Click("button1");
    EXPECT_EQ(MadeFresh(), before) << "a warm-up is missing, or readies what a press does not take";
}

// "ukonci", the frame's close and a quit, whether asked of Qt or sent as the session ends,
// each end the message loop, and the window is released once; a click on it then does nothing.
TEST(Closing, EndsTheMessageLoopAndReleasesTheWindowOnce)
{
    std::vector<testing_support::WayToQuit> ways { { "ukonci",
        [](QWidget& window) {
            QTest::mouseClick(window.findChild<QWidget*>("button2"), Qt::LeftButton);
        } } };
    const auto& fromOutside = testing_support::QuitsFromOutside();
    ways.insert(ways.end(), fromOutside.begin(), fromOutside.end());
    for (const auto& way : ways) {
        const testing_support::WorkingDirectory folder;
        folder.WritePointFile("1 10 10 100 100");
        ObservedForm form;
        QWidget& window = *Forms::NativeOf(form).widget;
        QTimer::singleShot(0, [&] { way.quit(window); });
        bool stuck = false; // the loop did not end: it is ended here
        QTimer watchdog;
        watchdog.callOnTimeout([&] {
            stuck = true;
            QCoreApplication::exit();
        });
        watchdog.start(std::chrono::seconds(20));
        Forms::Application::Run(form);
        ASSERT_FALSE(stuck) << way.name;
        EXPECT_FALSE(window.isVisible()) << way.name;
        EXPECT_EQ(form.disposals, 1) << way.name;
        QTest::mouseClick(window.findChild<QWidget*>("button1"), Qt::LeftButton);
        EXPECT_EQ(
            DifferingPixels(testing_support::Shown(*window.findChild<QWidget*>("pictureBox1")),
                Expected({ 656, 416 }, {})),
            0)
            << way.name << ": a closed window pressed";
    }
}

TEST(WinMain, MarksTheThreadSingleThreadedRunsTheWindowAndReturnsZero)
{
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == "Form1") {
                EXPECT_EQ(Threading::Thread::CurrentThread().ApartmentState(),
                    Threading::ApartmentState::STA);
                window->close();
            }
        }
    });
    char commandLine[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, 10), 0);
}

} // namespace
