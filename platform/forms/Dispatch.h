#pragma once
// How the forms run their handlers: one at a time, as on a message loop that a running handler
// blocks. Internal to the forms.
// - While one runs, the window shows the busy cursor, long work gets turns of the message loop
//   (LoopTurns.h: the window repaints and answers the desktop), and Qt holds the user's input.
// - What reaches a control or a window by other ways meanwhile is held here: a click made by
//   code waits its turn behind those held before it; a close (or a quit, which closes) comes
//   first, as soon as the handler has returned, and so before the input that Qt held, which a
//   closed window drops.
// - When the handler has returned, what was held is handled at once, whatever comes next or
//   does not.
// - An error that escapes a handler is reported on standard error and goes no further; so is
//   a lack of memory to hold a click, which is then dropped.

#include <functional>
#include <new>
#include <utility>

namespace platform::Forms {

// Writes "<program>: unhandled error: <what>" on standard error, if it can.
void ReportUnhandled(const char* what) noexcept;

// Runs the handler now, or once the running one has returned.
void DispatchNowOrHeld(std::function<void()> handler);
template <class Handler> void Dispatch(Handler&& handler) noexcept
{
    try {
        DispatchNowOrHeld(std::function<void()>(std::forward<Handler>(handler)));
    } catch (const std::bad_alloc&) {
        ReportUnhandled("out of memory");
    }
}

bool HandlerRunning();

// Runs the close as soon as the running handler has returned, before what else was held.
void HoldCloseUntilHandlerReturns(std::function<void()> close);

} // namespace platform::Forms
