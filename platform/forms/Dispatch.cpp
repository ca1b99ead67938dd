#include "platform/forms/Dispatch.h"

#include "platform/forms/Readying.h"
#include "platform/forms/StandardError.h"
#include "platform/threading/LoopTurns.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <chrono>
#include <deque>
#include <new>

namespace platform::Forms {

namespace {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Runs the action; an error it ends in is reported and goes no further, into Qt. A lack of
// memory is said in words: where even one core found none, a press did not draw every line.
template <typename Action> void RunReportingErrors(const Action& action) noexcept
{
    try {
        action();
    } catch (const std::bad_alloc&) {
        ReportUnhandled("out of memory");
    } catch (const std::exception& error) {
        ReportUnhandled(error.what());
    } catch (...) {
        ReportUnhandled("unknown error");
    }
}

// The message loop's part of a turn while a handler runs. Qt holds back input (clicks, keys,
// and close requests from the desktop, which it counts as input) until the handler has
// returned, and then delivers it in order, as a loop that the handler blocked would.
void RunLoopWithoutInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The input Qt held waits in its queues, which its loop looks at again only when something
// wakes it: woken now, it is handled now, not with the next event, whenever that comes.
void HandleHeldInputNow()
{
    if (QAbstractEventDispatcher* const loop = QCoreApplication::eventDispatcher()) loop->wakeUp();
}

constexpr std::chrono::milliseconds kRefreshInterval(16);

bool running = false;
bool draining = false;
std::deque<std::function<void()>> held;

void RunHeld() noexcept
{
    if (draining) return; // the outer drain goes on with what this one would take
    draining = true;
    while (!held.empty()) {
        const std::function<void()> action = std::move(held.front());
        held.pop_front();
        RunReportingErrors(action);
    }
    draining = false;
}

} // namespace

void ReadyBusyCursor() noexcept
{
    const BusyCursor once;
}

void ReportUnhandled(const char* what) noexcept
{
    SayOnStandardError({ "unhandled error: ", what });
}

bool HandlerRunning()
{
    return running;
}

void HoldCloseUntilHandlerReturns(std::function<void()> close)
{
    held.push_front(std::move(close));
}

void DispatchNowOrHeld(std::function<void()> handler)
{
    if (running) {
        held.push_back(
            [handler = std::move(handler)]() mutable { DispatchNowOrHeld(std::move(handler)); });
        return;
    }
    running = true;
    RunReportingErrors([&handler] {
        const BusyCursor busy;
        const Threading::LoopTurns turns(RunLoopWithoutInput, kRefreshInterval);
        handler();
    });
    running = false;
    RunHeld();
    HandleHeldInputNow();
}

} // namespace platform::Forms
