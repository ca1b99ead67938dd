#include "platform/forms/Dispatch.h"

#include "platform/desktop/Progress.h"
#include "platform/drawing/LinePool.h"
#include "platform/qt/LauncherEntry.h"
#include "platform/threading/LoopTurns.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <chrono>
#include <deque>
#include <iostream>

namespace platform::Forms {

namespace {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

void ReportUnhandled(const char* what) noexcept
{
    try {
        std::cerr << QCoreApplication::applicationName().toStdString()
                  << ": unhandled error: " << what << std::endl;
    } catch (...) {
    }
}

// Runs the action; an error it ends in is reported and goes no further, into Qt.
template <typename Action> void RunReportingErrors(const Action& action) noexcept
{
    try {
        action();
    } catch (const std::exception& error) {
        ReportUnhandled(error.what());
    } catch (...) {
        ReportUnhandled("unknown error");
    }
}

// What the message loop does while a handler runs: the lines drawn so far go on screen, while
// the workers go on drawing. Qt holds back input (clicks, keys, and close requests from the
// desktop, which it counts as input) until the handler has returned, and then delivers it in
// order, as a loop that the handler blocked would.
void TakeLoopTurn()
{
    Drawing::LinePool::Shared().Present();
    Desktop::ProgressReports::ShowIfDue();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

bool HandlerRunning()
{
    return running;
}

void HoldCloseUntilHandlerReturns(std::function<void()> close)
{
    held.push_front(std::move(close));
}

void Dispatch(const std::function<void()>& handler) noexcept
{
    if (running) {
        try {
            held.push_back([handler] { Dispatch(handler); });
        } catch (const std::bad_alloc&) {
            ReportUnhandled("out of memory");
        }
        return;
    }
    running = true;
    RunReportingErrors([&handler] {
        const BusyCursor busy;
        Desktop::LauncherEntry taskBar;
        const Desktop::ProgressReports progress(taskBar);
        const Threading::LoopTurns turns(TakeLoopTurn, kRefreshInterval);
        handler();
    });
    running = false;
    RunHeld();
    // Qt keeps the input it held aside where its loop does not look until it is woken: woken
    // now, it handles that input at once, not with whatever event comes next.
    if (QAbstractEventDispatcher* loop = QCoreApplication::eventDispatcher()) loop->wakeUp();
}

} // namespace platform::Forms
