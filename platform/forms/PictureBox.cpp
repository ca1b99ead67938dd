/*
 * Builds the picture box over a SurfaceWidget whose clicks come back through DispatchClick, and
 * readies the shared line batcher for the drawing areas that exist at the time of the call.
 */
#include "platform/forms/PictureBox.h"

#include "platform/drawing/LineBatcher.h"
#include "platform/forms/Readying.h"
#include "platform/qt/AccessibleRoles.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/SurfaceWidget.h"

#include <QApplication>

namespace platform::Forms {

namespace {

std::unique_ptr<NativeControl> MakeNative(std::function<void()> onClick)
{
    auto native = std::make_unique<NativeControl>();
    auto* surface = new SurfaceWidget(std::move(onClick));
    DescribeAs(*surface, AccessibleRole::Picture);
    // One object under two pointers: NativeControl's destructor deletes it through widget, so
    // surface must never be deleted.
    native->widget = surface;
    native->surface = surface;
    return native;
}

} // namespace

PictureBox::PictureBox()
    : Control(MakeNative([this] { DispatchClick(); }))
{
}

void ReadyDrawingAreas() noexcept
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* const surface = dynamic_cast<SurfaceWidget*>(widget))
            Drawing::LineBatcher::Shared().Prepare(*surface);
}

} // namespace platform::Forms
