#pragma once
// What a Control is made of in Qt. Internal to the layer.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace platform::Forms {

class SurfaceWidget;

struct NativeControl {
    // The widget may go first, with a parent window that Qt destroys: hence a guarded pointer.
    QPointer<QWidget> widget;
    // Set for controls that can be drawn on.
    SurfaceWidget* surface = nullptr;
    // Whether the control can take the keyboard focus at all; TabStop chooses among those.
    bool selectable = false;
    // Where the control's text shows: a caption or a window title.
    std::function<void(const std::string&)> showText;

    NativeControl() = default;
    ~NativeControl() { delete widget.data(); }
    NativeControl(const NativeControl&) = delete; // it owns the widget
    NativeControl& operator=(const NativeControl&) = delete;
};

} // namespace platform::Forms
