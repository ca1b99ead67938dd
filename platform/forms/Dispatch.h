#pragma once
// How the forms run their handlers: one at a time, as on a message loop that a running handler
// blocks. While one runs, the window shows the busy cursor, the loop gets its turns (the lines
// drawn so far go on screen, the window repaints and answers the desktop, the progress reported
// shows on the task bar), and Qt holds the user's input until it has returned. What reaches a
// control or a window by other ways meanwhile is held here: a click made by code waits its turn
// behind those held before it; a close (or a quit, which closes) comes first, as soon as the
// handler has returned, and so before the input that Qt held, which a closed window drops. An error
// that escapes a handler is reported on standard error and goes no further. Internal to the forms.

#include <functional>

namespace platform::Forms {

// Runs the handler now, or once the running one has returned.
void Dispatch(const std::function<void()>& handler) noexcept;

bool HandlerRunning();

// Runs the close as soon as the running handler has returned, before what else was held.
void HoldCloseUntilHandlerReturns(std::function<void()> close);

} // namespace platform::Forms
