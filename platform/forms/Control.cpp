#include "platform/forms/Control.h"

#include "platform/forms/ControlCollection.h"
#include "platform/drawing/LinePool.h"
#include "platform/threading/LoopTurns.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace platform::Forms {

namespace {

// The window acts on no input while a handler runs, so it says it is busy.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

void ReportUnhandled(const char* what) noexcept
{
    try {
        std::cerr << QCoreApplication::applicationName().toStdString()
                  << ": unhandled error: " << what << std::endl;
    } catch (...) {
    }
}

// What the message loop does while a handler runs: the lines drawn so far go on screen, the
// window repaints what needs it and answers the desktop's liveness checks. Qt holds back input
// (clicks, keys, and close requests, which it counts as input) until the handler has returned,
// and then delivers it in order, as a loop that the handler blocked would.
void TakeLoopTurn()
{
    Drawing::LinePool::Shared().Flush();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

constexpr std::chrono::milliseconds kRefreshInterval(16);

// A click that reaches a control while a handler runs (one not made by the user's input,
// which Qt holds, but by a timer or an assistive tool) waits for the handler like the user's.
struct WaitingClick {
    QPointer<QWidget> alive;
    Control* control;
};
bool dispatching = false;
std::vector<WaitingClick> waitingClicks;

} // namespace

Control::Control(std::unique_ptr<NativeControl> native)
    : native(std::move(native))
{
    ApplyFocusPolicy();
}

Control::~Control()
{
    if (container) container->Remove(*this);
}

Drawing::Graphics Control::CreateGraphics()
{
    if (!native->surface) throw std::logic_error("this control has no drawing surface");
    return Drawing::Graphics(*native->surface);
}

void Control::Location(Drawing::Point location)
{
    native->widget->move(ToQt(location));
}

void Control::Name(std::string name)
{
    native->widget->setObjectName(QString::fromStdString(name));
}

Drawing::Size Control::Size() const
{
    return FromQt(native->widget->size());
}
void Control::Size(Drawing::Size size)
{
    native->widget->resize(ToQt(size));
}

void Control::TabIndex(int index)
{
    tabIndex = index;
}

void Control::TabStop(bool stop)
{
    tabStop = stop;
    ApplyFocusPolicy();
}

void Control::Text(std::string text)
{
    if (native->showText) native->showText(text);
}

Drawing::Color Control::BackColor() const
{
    return FromQt(native->widget->palette().color(QPalette::Window));
}

void Control::BackColor(Drawing::Color color)
{
    QPalette palette = native->widget->palette();
    palette.setColor(QPalette::Window, ToQt(color));
    native->widget->setPalette(palette);
    native->widget->setAutoFillBackground(true);
}

void Control::DispatchClick() noexcept
{
    if (dispatching) {
        try {
            waitingClicks.push_back({ native->widget, this });
        } catch (...) {
            ReportUnhandled("out of memory");
        }
        return;
    }
    dispatching = true;
    try {
        const BusyCursor busy;
        const Threading::LoopTurns turns(TakeLoopTurn, kRefreshInterval);
        EventArgs e;
        Click.Raise(this, &e);
    } catch (const std::exception& error) {
        ReportUnhandled(error.what());
    } catch (...) {
        ReportUnhandled("unknown error");
    }
    dispatching = false;

    std::vector<WaitingClick> waiting;
    waiting.swap(waitingClicks);
    for (const WaitingClick& click : waiting) {
        if (click.alive) click.control->DispatchClick();
    }
}

// A control that is no tab stop still takes the focus when clicked, if it can take it at all.
void Control::ApplyFocusPolicy()
{
    if (!native->selectable)
        native->widget->setFocusPolicy(Qt::NoFocus);
    else
        native->widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace platform::Forms
