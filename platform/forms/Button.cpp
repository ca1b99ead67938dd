#include "platform/forms/Button.h"

#include "platform/qt/NativeControl.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform::Forms {

namespace {

bool IsEnter(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Qt's push button keeps its caption on one line and clips it; this one wraps it. Outside a
// dialog Qt's button answers Space alone; this one answers Return and keypad Enter the same
// way: down while the key is held, pressed when it is let go.
class CaptionButton final : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (IsEnter(*event)) {
            if (!event->isAutoRepeat()) setDown(true);
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (IsEnter(*event)) {
            if (!event->isAutoRepeat() && isDown()) {
                setDown(false);
                click();
            }
            return;
        }
        QPushButton::keyReleaseEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect contents
            = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(contents, Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

std::unique_ptr<NativeControl> MakeNative(std::function<void()> onClick)
{
    auto* button = new CaptionButton;
    button->resize(75, 23);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    auto native = std::make_unique<NativeControl>();
    native->widget = button;
    native->selectable = true;
    native->showText
        = [button](const std::string& text) { button->setText(QString::fromStdString(text)); };
    return native;
}

} // namespace

Button::Button()
    : Control(MakeNative([this] { DispatchClick(); }))
{
}

} // namespace platform::Forms
