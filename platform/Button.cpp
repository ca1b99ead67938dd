/*
 * Builds a push button whose caption wraps. MakeNative sets up the widget, its first size and the
 * hook through which Control::Text changes the caption; a click in Qt runs the stored callback,
 * which reaches DispatchClick and raises Click.
 */
#include "platform/Button.h"

#include "platform/qt/NativeControl.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform::Forms {

namespace {

// Qt's push button keeps its caption on one line and clips it; this one wraps it.
class CaptionButton final : public QPushButton {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Emptied in the option only, so the style draws the button without a caption; text()
        // still holds it for the wrapped drawing below.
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

// The lambda only stores this while the base is being built; it runs on a later click.
Button::Button()
    : Control(MakeNative([this] { DispatchClick(); }))
{
}

} // namespace platform::Forms
