#pragma once
// Our forms layer's push button, over Qt's: 75 x 23 pixels unless sized, its caption centred
// and wrapped at spaces when wider than the button. Nothing else.

#include "platform/forms/Control.h"

namespace platform::Forms {

class Button : public Control {
public:
    Button();
};

} // namespace platform::Forms
