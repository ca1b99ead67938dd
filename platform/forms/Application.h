#pragma once
// Our forms layer's application: the message loop, Qt's. Nothing else.

#include "platform/forms/Form.h"

namespace platform::Forms {

class Application {
public:
    // Shows the form and handles the messages of this thread until the form closes, or until
    // the application is asked to quit, which closes it.
    static void Run(Form& mainForm);
};

} // namespace platform::Forms
