#pragma once
// Our forms layer's form, over a top-level Qt widget: a window with a client area of a given
// size, a title (its Text), the controls placed in it, and closing. Nothing else: the layout is
// fixed, so suspending and resuming the layout logic only brackets the set-up.

#include "platform/forms/Control.h"
#include "platform/forms/ControlCollection.h"

#include <functional>

namespace platform::Forms {

class Form : public Control {
public:
    Form();
    ~Form() override;

    // No layout logic runs between these, so there is nothing to hold back or to redo.
    void SuspendLayout() { }
    void ResumeLayout(bool /*performLayout*/) { }

    ControlCollection& Controls() { return *controls; }

    void ClientSize(Drawing::Size size);
    // The font metrics the layout was made for. The layout is not rescaled to the desktop's
    // fonts, so they change nothing.
    void AutoScaleBaseSize(Drawing::Size /*size*/) { }

    // Closes the window, as its frame's close does: the message loop that runs it ends. While
    // a handler runs, the window closes once it has returned.
    void Close();

protected:
    // Called once, when the window has closed. Derived forms release what they hold, then
    // call this.
    virtual void Dispose(bool disposing);

private:
    friend class Application;
    friend class FormWindow;
    void Show();
    bool IsOpen() const;
    void Closed();

    std::unique_ptr<ControlCollection> controls;
    std::function<void()> onClosed;
    bool disposed = false;
};

} // namespace platform::Forms
