#pragma once
// Our forms layer's control, over a Qt widget: the common properties the program sets, a click
// event, and a drawing context on the control. Nothing else.

#include "platform/drawing/Color.h"
#include "platform/forms/Events.h"
#include "platform/drawing/Geometry.h"
#include "platform/drawing/Graphics.h"

#include <memory>
#include <string>

namespace platform::Forms {

struct NativeControl;
class ControlCollection;

class Control : public Object {
public:
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Event Click;

    // Draws on the control's own surface; only controls that have one (PictureBox) can.
    Drawing::Graphics CreateGraphics();

    void Location(Drawing::Point location);
    void Name(std::string name);
    Drawing::Size Size() const;
    void Size(Drawing::Size size);
    int TabIndex() const { return tabIndex; }
    void TabIndex(int index);
    bool TabStop() const { return tabStop; }
    void TabStop(bool stop);
    void Text(std::string text);
    Drawing::Color BackColor() const;
    void BackColor(Drawing::Color color);

    // What the control is made of in Qt; for the layer and for tests that look inside.
    friend NativeControl& NativeOf(const Control& control) { return *control.native; }

protected:
    explicit Control(std::unique_ptr<NativeControl> native);

    // Raises Click where Qt calls in, as the forms run every handler (Dispatch.h): an error
    // that escapes the handlers is reported on standard error and goes no further, the window
    // goes on.
    void DispatchClick() noexcept;

private:
    friend class ControlCollection;
    void ApplyFocusPolicy();

    std::unique_ptr<NativeControl> native;
    ControlCollection* container = nullptr;
    int tabIndex = 0;
    bool tabStop = true;
};

NativeControl& NativeOf(const Control& control);

} // namespace platform::Forms
