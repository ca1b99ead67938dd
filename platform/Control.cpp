/*
 * Holds the state common to controls and passes it on to the Qt widget in native. Position, size
 * and background colour are read back from the widget, while name, text and tab settings are kept
 * here as well. Clicks come in through DispatchClick, which raises the event and lets no exception
 * out into Qt's event loop.
 */
#include "platform/Control.h"

#include "platform/ControlCollection.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>
#include <stdexcept>

namespace platform::Forms {

namespace {

// The loop handles nothing while a handler runs, so the window says it is busy.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Writing the report can itself throw; that is swallowed, since an exception leaving a noexcept
// function would end the program.
void ReportUnhandled(const char* what) noexcept
{
    try {
        std::cerr << QCoreApplication::applicationName().toStdString()
                  << ": unhandled error: " << what << std::endl;
    } catch (...) {
    }
}

} // namespace

Control::Control(std::unique_ptr<NativeControl> native)
    : native(std::move(native))
{
    ApplyFocusPolicy();
}

// The collection holds a plain pointer to this control, so it must drop it here; container is null
// when the control is in no collection.
Control::~Control()
{
    if (container) container->Remove(*this);
}

Drawing::Graphics Control::CreateGraphics()
{
    if (!native->surface) throw std::logic_error("this control has no drawing surface");
    return native->surface->CreateGraphics();
}

Drawing::Point Control::Location() const
{
    return FromQt(native->widget->pos());
}
void Control::Location(Drawing::Point location)
{
    native->widget->move(ToQt(location));
}

void Control::Name(std::string newName)
{
    name = std::move(newName);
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
    // Only stored: the tab order is worked out when a control is added to a collection, so an
    // index set later counts from the next Add.
    tabIndex = index;
}

void Control::TabStop(bool stop)
{
    tabStop = stop;
    ApplyFocusPolicy();
}

void Control::Text(std::string newText)
{
    text = std::move(newText);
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
    try {
        // Its destructor runs as the try block is left, also on a throw, so the cursor is restored
        // before a catch block reports the error.
        const BusyCursor busy;
        EventArgs e;
        Click.Raise(this, &e);
    } catch (const std::exception& error) {
        ReportUnhandled(error.what());
    } catch (...) {
        ReportUnhandled("unknown error");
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
