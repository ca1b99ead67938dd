#pragma once
// Our forms layer's application: the message loop, run by Qt. Nothing else.

#include "platform/forms/Form.h"

namespace platform::Forms {

class Application {
public:
    // Shows the form and handles the messages of this thread until the form closes.
    static void Run(Form& mainForm);
};

} // namespace platform::Forms
