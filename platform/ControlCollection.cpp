/*
 * Keeps plain pointers to a window's controls and links their widgets into the Tab order. List and
 * back pointer change together: a control is listed here while its container points here, and
 * either side clears the link when it goes first.
 */
#include "platform/ControlCollection.h"

#include "platform/Control.h"
#include "platform/NativeControl.h"

#include <algorithm>

namespace platform::Forms {

ControlCollection::ControlCollection(QWidget& owner)
    : owner(owner)
{
}

ControlCollection::~ControlCollection()
{
    for (Control* control : controls)
        control->container = nullptr;
}

void ControlCollection::Add(Control& control)
{
    // Covers a control added twice as well: it leaves its old place and goes to the end, so the
    // list holds no duplicate.
    if (control.container) control.container->Remove(control);
    controls.push_back(&control);
    control.container = this;
    QWidget& widget = *NativeOf(control).widget;
    widget.setParent(&owner);
    widget.show(); // a reparented widget is hidden; it shows with its window
    UpdateTabOrder();
}

void ControlCollection::Remove(Control& control)
{
    std::erase(controls, &control);
    control.container = nullptr;
}

void ControlCollection::UpdateTabOrder()
{
    std::vector<Control*> stops;
    for (Control* control : controls) {
        if (control->TabStop() && NativeOf(*control).selectable) stops.push_back(control);
    }
    // Stable, so equal indexes keep the order of adding: A 1, B 0, C 1 gives B, A, C.
    std::stable_sort(stops.begin(), stops.end(),
        [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(NativeOf(*stops[i - 1]).widget, NativeOf(*stops[i]).widget);
}

} // namespace platform::Forms
