#pragma once
// How far long work has come, shown where the desktop shows an application's progress (its
// task-bar or dock entry). Work reports the share it has done; while a click handler runs, the
// layer shows it: nothing in the first half second, so that a short press shows nothing, then
// about five times a second and never more than ten, each share at least the last; and when
// the handler ends, on every path, it hides it again if it showed it. At any other time, and
// on any other thread, a report does nothing. Free of Qt, and cheap enough for every block of
// a file.

#include <chrono>
#include <cstdint>

namespace platform::Desktop {

// `done` out of `total`, in any unit; nothing is said when the total is not known (0).
void ReportProgress(std::uint64_t done, std::uint64_t total) noexcept;

// Where progress shows.
class ProgressDisplay {
public:
    // Shows the progress at this share, from 0 to 1.
    virtual void Show(double share) = 0;
    // Hides it; `share` is the last there was.
    virtual void Hide(double share) = 0;

protected:
    ~ProgressDisplay() = default;
};

// While one lives, the reports of this thread go to `display`.
class ProgressReports {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFirstAfter = std::chrono::milliseconds(500);
    static constexpr Clock::duration kBetween = std::chrono::milliseconds(200);

    explicit ProgressReports(ProgressDisplay& display) noexcept;
    ~ProgressReports();
    ProgressReports(const ProgressReports&) = delete;
    ProgressReports& operator=(const ProgressReports&) = delete;

    // Shows the share reported so far on this thread, if it is time to: for the message loop's
    // turns, which come every few milliseconds whatever the work does.
    static void ShowIfDue() noexcept;

private:
    friend void ReportProgress(std::uint64_t, std::uint64_t) noexcept;

    ProgressDisplay& display;
    ProgressReports* previous;
    Clock::time_point start = Clock::now();
    Clock::time_point lastShown {};
    double share = 0; // the most reported
    double shownShare = 0;
    bool reported = false;
    bool shown = false;
};

} // namespace platform::Desktop
