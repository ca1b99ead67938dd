#pragma once
// How far long work has come, shown where the desktop shows an application's progress (its
// task-bar or dock entry). Free of Qt, and cheap enough to report for every block of a file.
//
// - A ProgressDisplayInUse names, for as long as it lives, where the progress of this thread's
//   work shows: the forms set one up around the message loop.
// - A ProgressReport is one piece of long work: it reports the share done, and the loop's turns
//   show it while the report lives (LoopTurns.h): nothing in its first half second, so that a
//   short press shows nothing, then at most five times a second, each share at least the last;
//   its end, on every path, hides it again if it showed it. Without a display in use, or outside
//   the turns, nothing shows.

#include "platform/threading/LoopTurns.h"

#include <chrono>
#include <cstdint>

namespace platform::Desktop {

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

class ProgressDisplayInUse {
public:
    explicit ProgressDisplayInUse(ProgressDisplay& display) noexcept;
    ~ProgressDisplayInUse();
    ProgressDisplayInUse(const ProgressDisplayInUse&) = delete;
    ProgressDisplayInUse& operator=(const ProgressDisplayInUse&) = delete;

private:
    friend class ProgressReport;
    ProgressDisplay& display;
    ProgressDisplayInUse* previous;
};

class ProgressReport {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFirstAfter = std::chrono::milliseconds(500);
    static constexpr Clock::duration kBetween = std::chrono::milliseconds(200);

    ProgressReport() noexcept;
    ~ProgressReport();
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    // `done` out of `total`, in any unit; nothing is said when the total is not known (0).
    void Report(std::uint64_t done, std::uint64_t total) noexcept;

private:
    // A turn's work: shows the share reported so far, if it is time to.
    void ShowIfDue() noexcept;

    ProgressDisplay* display; // the one in use when the work began, if any
    Clock::time_point start = Clock::now();
    Clock::time_point lastShown {};
    double share = 0; // the most reported
    double shownShare = 0;
    bool reported = false;
    bool shown = false;
    Threading::TurnWork turn;
};

} // namespace platform::Desktop
