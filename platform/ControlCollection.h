#pragma once
// Stand-in for the toolkit's collection of a window's controls: adding places a control in the
// window, and the Tab key visits the tab stops in TabIndex order. Nothing else.

#include <vector>

class QWidget;

namespace platform::Forms {

class Control;

class ControlCollection {
public:
    explicit ControlCollection(QWidget& owner);
    ~ControlCollection();
    ControlCollection(const ControlCollection&) = delete;
    ControlCollection& operator=(const ControlCollection&) = delete;

    // The collection refers to the control; the control's owner keeps it alive.
    void Add(Control& control);

private:
    friend class Control;
    void Remove(Control& control);
    void UpdateTabOrder();

    QWidget& owner;
    std::vector<Control*> controls;
};

} // namespace platform::Forms
