#pragma once
// The collection of a form's controls: adding places a control in the window, and the Tab key
// visits the tab stops in TabIndex order. Nothing else.

#include <vector>

namespace platform::Forms {

class Control;
struct NativeControl;

class ControlCollection {
public:
    // The controls are placed in the window that `owner` is made of.
    explicit ControlCollection(NativeControl& owner);
    ~ControlCollection();
    ControlCollection(const ControlCollection&) = delete;
    ControlCollection& operator=(const ControlCollection&) = delete;

    // The collection refers to the control; the control's owner keeps it alive.
    void Add(Control& control);

private:
    friend class Control;
    friend class FormWindow;
    void Remove(Control& control);
    // Gives the focus to the next (or previous) tab stop after the one that has it, in TabIndex
    // order and round; false when there is none.
    bool MoveFocus(bool forward);

    NativeControl& owner;
    std::vector<Control*> controls;
};

} // namespace platform::Forms
