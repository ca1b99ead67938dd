/*
 * Keeps one line of standard error up to date: each Show returns to its start, clears it and
 * writes it anew, and Hide leaves it blank.
 */
#include "render/TerminalProgress.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace render {

namespace {

void Say(const std::string& text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace

TerminalProgress::TerminalProgress(std::string what)
    : what(std::move(what))
    , terminal(::isatty(STDERR_FILENO) == 1)
{
}

// From the line's start, the rest of it cleared.
void TerminalProgress::Show(double share)
{
    if (!terminal) return;
    char percent[8];
    // The cast truncates, so 0.999 shows as 99%.
    std::snprintf(percent, sizeof percent, "%3d%%", int(share * 100));
    Say("\r\033[Ksegdraw-render: reading " + what + ": " + percent);
}

void TerminalProgress::Hide(double)
{
    if (terminal) Say("\r\033[K");
}

} // namespace render
