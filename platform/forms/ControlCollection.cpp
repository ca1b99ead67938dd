/*
 * Links controls and their window's collection by plain pointers both ways. Adding and removing
 * change both sides together, so either may be destroyed first. Each focus move works out its
 * stops afresh from the list.
 */
#include "platform/forms/ControlCollection.h"

#include "platform/forms/Control.h"
#include "platform/qt/NativeControl.h"

#include <algorithm>

namespace platform::Forms {

ControlCollection::ControlCollection(NativeControl& owner)
    : owner(owner)
{
}

ControlCollection::~ControlCollection()
{
    // Otherwise a control that outlives the collection would call Remove on it when destroyed.
    for (Control* control : controls)
        control->container = nullptr;
}

void ControlCollection::Add(Control& control)
{
    // Also keeps a control added twice from being listed twice; it moves to the end.
    if (control.container) control.container->Remove(control);
    controls.push_back(&control);
    control.container = this;
    QWidget& widget = *NativeOf(control).widget;
    widget.setParent(owner.widget);
    widget.show(); // a reparented widget is hidden; it shows with its window
}

void ControlCollection::Remove(Control& control)
{
    std::erase(controls, &control);
    control.container = nullptr;
}

bool ControlCollection::MoveFocus(bool forward)
{
    std::vector<Control*> stops;
    for (Control* control : controls) {
        const QWidget& widget = *NativeOf(*control).widget;
        if (control->TabStop() && NativeOf(*control).selectable && widget.isVisible()
            && widget.isEnabled())
            stops.push_back(control);
    }
    if (stops.empty()) return false;
    // Stable, so that stops with equal TabIndex keep the order they were added in.
    std::stable_sort(stops.begin(), stops.end(),
        [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });

    // The window's own focus, which it keeps while it is not the active window, as with no
    // window manager.
    const QWidget* const focus = owner.widget->focusWidget();
    const auto current = std::find_if(stops.begin(), stops.end(),
        [focus](const Control* control) { return NativeOf(*control).widget == focus; });
    std::size_t next = 0;
    if (current != stops.end()) {
        const std::size_t at = std::size_t(current - stops.begin());
        // Going back adds size - 1, as subtracting 1 from an unsigned 0 would wrap: of 3 stops,
        // from 0, (0 + 2) % 3 = 2.
        next = (at + (forward ? 1 : stops.size() - 1)) % stops.size();
    } else if (!forward) {
        next = stops.size() - 1;
    }
    NativeOf(*stops[next]).widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace platform::Forms
