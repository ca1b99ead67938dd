#pragma once
// How far a render has read, on one line of a terminal: standard error, when it is one. The
// line is cleared when the work ends; where standard error is no terminal, nothing is written.
// Nothing else.

#include "platform/desktop/Progress.h"

#include <string>

namespace render {

class TerminalProgress final : public platform::Desktop::ProgressDisplay {
public:
    // `what`: the file read, as the line names it.
    explicit TerminalProgress(std::string what);

    // Whether standard error is a terminal, on which the progress shows.
    bool Shows() const { return terminal; }

    void Show(double share) override;
    void Hide(double share) override;

private:
    std::string what;
    bool terminal;
};

} // namespace render
