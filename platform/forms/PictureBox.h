#pragma once
// Our forms layer's picture box: a control that can be drawn on. What is drawn stays on its
// surface until the control goes. Nothing else.

#include "platform/forms/Control.h"

namespace platform::Forms {

class PictureBox : public Control {
public:
    PictureBox();
};

} // namespace platform::Forms
