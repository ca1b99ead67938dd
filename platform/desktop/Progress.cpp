#include "platform/desktop/Progress.h"

namespace platform::Desktop {

namespace {

thread_local ProgressReports* current = nullptr;

} // namespace

void ReportProgress(std::uint64_t done, std::uint64_t total) noexcept
{
    ProgressReports* const reports = current;
    if (!reports || total == 0) return;
    const double share = done >= total ? 1.0 : double(done) / double(total);
    if (share > reports->share) reports->share = share;
    reports->reported = true;
}

ProgressReports::ProgressReports(ProgressDisplay& display) noexcept
    : display(display)
    , previous(current)
{
    current = this;
}

ProgressReports::~ProgressReports()
{
    current = previous;
    if (!shown) return;
    try {
        display.Hide(share);
    } catch (...) {
        // The desktop is not told; the work has ended anyway.
    }
}

void ProgressReports::ShowIfDue() noexcept
{
    ProgressReports* const reports = current;
    if (!reports || !reports->reported) return;
    const Clock::time_point now = Clock::now();
    if (now - reports->start < kFirstAfter) return;
    if (reports->shown
        && (now - reports->lastShown < kBetween || reports->share == reports->shownShare))
        return;
    reports->lastShown = now;
    reports->shownShare = reports->share;
    reports->shown = true;
    try {
        reports->display.Show(reports->share);
    } catch (...) {
    }
}

} // namespace platform::Desktop
