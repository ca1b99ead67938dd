#include "platform/forms/Control.h"

#include "platform/forms/ControlCollection.h"
#include "platform/forms/Dispatch.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/SurfaceWidget.h"

#include <QPointer>

#include <stdexcept>

namespace platform::Forms {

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
    Dispatch([this, widget = QPointer<QWidget>(native->widget)] {
        // A click held while another handler ran is dropped if its control has gone since,
        // or its window has closed.
        if (!widget || !widget->isEnabled()) return;
        EventArgs e;
        Click.Raise(this, &e);
    });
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
