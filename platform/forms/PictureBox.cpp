#include "platform/forms/PictureBox.h"

#include "platform/qt/AccessibleRoles.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/SurfaceWidget.h"

namespace platform::Forms {

namespace {

std::unique_ptr<NativeControl> MakeNative(std::function<void()> onClick)
{
    auto native = std::make_unique<NativeControl>();
    auto* surface = new SurfaceWidget(std::move(onClick));
    DescribeAs(*surface, AccessibleRole::Picture);
    native->widget = surface;
    native->surface = surface;
    return native;
}

} // namespace

PictureBox::PictureBox()
    : Control(MakeNative([this] { DispatchClick(); }))
{
}

} // namespace platform::Forms
