#pragma once
// What assistive technology is told of the layer's own widgets, which Qt would describe as
// unnamed fillers: a form is a frame, named by its title; a drawing area is a picture, named by
// its control's name. Buttons keep what Qt tells of them: a push button, named by its caption,
// that can be pressed. Nothing else. Internal to the layer.

class QWidget;

namespace platform::Forms {

enum class AccessibleRole { Frame, Picture };

// From now on, the widget is described in this role.
void DescribeAs(QWidget& widget, AccessibleRole role);

} // namespace platform::Forms
