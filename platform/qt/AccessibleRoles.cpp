#include "platform/qt/AccessibleRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace platform::Forms {

namespace {

constexpr const char* kRoleProperty = "segdrawAccessibleRole";

class Described final : public QAccessibleWidget {
public:
    Described(QWidget* widget, AccessibleRole role)
        : QAccessibleWidget(
            widget, role == AccessibleRole::Frame ? QAccessible::Window : QAccessible::Graphic)
        , role(role)
    {
    }

    // A frame's name is its title, as Qt gives it; a picture has no text of its own, and goes
    // by its control's name.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && role == AccessibleRole::Picture
            && widget()->accessibleName().isEmpty())
            return widget()->objectName();
        return QAccessibleWidget::text(kind);
    }

private:
    AccessibleRole role;
};

QAccessibleInterface* Describe(const QString& /*className*/, QObject* object)
{
    auto* const widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new Described(widget, AccessibleRole(role.toInt()));
}

} // namespace

void DescribeAs(QWidget& widget, AccessibleRole role)
{
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(Describe), true);
    widget.setProperty(kRoleProperty, int(role));
}

} // namespace platform::Forms
