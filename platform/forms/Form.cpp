#include "platform/forms/Form.h"

#include "platform/forms/Dispatch.h"
#include "platform/qt/AccessibleRoles.h"
#include "platform/qt/NativeControl.h"
#include "platform/qt/QtBridge.h"

#include <QCloseEvent>
#include <QPointer>

#include <new>

namespace platform::Forms {

class FormWindow final : public QWidget {
public:
    explicit FormWindow(Form& form)
        : form(form)
    {
    }

protected:
    // Tab and Shift+Tab go by TabIndex, and the first tab stop has the focus at first.
    bool focusNextPrevChild(bool next) override { return form.Controls().MoveFocus(next); }

    // The focus shows from the start, as after a Tab: the window is driven by keys as well.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (!focusWidget()) form.Controls().MoveFocus(true);
    }

    // However a close comes (the frame, Close, Qt's quit, the session's end), while a handler
    // runs it is held like the window's input, and nothing the handler works on goes.
    void closeEvent(QCloseEvent* event) override
    {
        if (HandlerRunning()) {
            try {
                HoldCloseUntilHandlerReturns([window = QPointer<QWidget>(this)] {
                    if (window) window->close();
                });
                event->ignore();
                return;
            } catch (const std::bad_alloc&) {
                // No memory to hold it: the window closes now. What the handler works on stays
                // until the form goes, after the message loop.
            }
        }
        QWidget::closeEvent(event);
        if (event->isAccepted()) form.Closed();
    }

private:
    Form& form;
};

namespace {

std::unique_ptr<NativeControl> MakeNative(Form& form)
{
    auto* window = new FormWindow(form);
    DescribeAs(*window, AccessibleRole::Frame);
    auto native = std::make_unique<NativeControl>();
    native->widget = window;
    native->showText = [window](const std::string& text) {
        window->setWindowTitle(QString::fromStdString(text));
    };
    return native;
}

} // namespace

Form::Form()
    : Control(MakeNative(*this))
    , controls(std::make_unique<ControlCollection>(NativeOf(*this)))
{
}

Form::~Form() = default;

void Form::ClientSize(Drawing::Size size)
{
    NativeOf(*this).widget->resize(ToQt(size));
}

void Form::Close()
{
    NativeOf(*this).widget->close();
}

void Form::Dispose(bool /*disposing*/) { }

void Form::Show()
{
    NativeOf(*this).widget->show();
}

bool Form::IsOpen() const
{
    return !disposed && NativeOf(*this).widget->isVisible();
}

void Form::Closed()
{
    // A closed window acts on nothing: what was held for it while a handler ran is dropped.
    NativeOf(*this).widget->setEnabled(false);
    if (!disposed) {
        disposed = true;
        Dispose(true);
    }
    if (onClosed) onClosed();
}

} // namespace platform::Forms
