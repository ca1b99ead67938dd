/*
 * Report only stores the largest share so far; the loop's turns run ShowIfDue, which decides when
 * the thread's innermost display gets it.
 */
#include "platform/desktop/Progress.h"

namespace platform::Desktop {

namespace {

thread_local ProgressDisplayInUse* inUse = nullptr;

} // namespace

ProgressDisplayInUse::ProgressDisplayInUse(ProgressDisplay& display) noexcept
    : display(display)
    , previous(inUse)
{
    inUse = this;
}

ProgressDisplayInUse::~ProgressDisplayInUse()
{
    // Uses nest like a stack, so they must end in reverse order, on the thread that began them.
    inUse = previous;
}

ProgressReport::ProgressReport() noexcept
    : display(inUse ? &inUse->display : nullptr)
    , turn([this](Threading::Step) { ShowIfDue(); })
{
}

ProgressReport::~ProgressReport()
{
    if (!shown) return;
    try {
        display->Hide(share);
    } catch (...) {
        // The desktop is not told; the work has ended anyway.
    }
}

void ProgressReport::Report(std::uint64_t done, std::uint64_t total) noexcept
{
    if (total == 0) return;
    const double reportedShare = done >= total ? 1.0 : double(done) / double(total);
    // A smaller share is dropped: 30 of 100, then 20 of 100, stays at 0.3.
    if (reportedShare > share) share = reportedShare;
    reported = true;
}

void ProgressReport::ShowIfDue() noexcept
{
    ProgressReport& r = *this;
    if (!r.display || !r.reported) return;
    const Clock::time_point now = Clock::now();
    if (now - r.start < kFirstAfter) return;
    if (r.shown && (now - r.lastShown < kBetween || r.share == r.shownShare)) return;
    // Recorded before Show, so one that throws still counts: the next waits kBetween, and the
    // destructor still calls Hide.
    r.lastShown = now;
    r.shownShare = r.share;
    r.shown = true;
    try {
        r.display->Show(r.share);
    } catch (...) {
    }
}

} // namespace platform::Desktop
