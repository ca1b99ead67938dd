#pragma once
// The program's progress on its task-bar or dock entry, through the launcher-entry D-Bus API
// (com.canonical.Unity.LauncherEntry), which KDE Plasma and GNOME's and Ubuntu's docks read.
// With no session bus there is nothing to say, and nothing is said. Internal to the layer.

#include "platform/desktop/Progress.h"

#include <QString>

namespace platform::Desktop {

class LauncherEntry final : public ProgressDisplay {
public:
    LauncherEntry();

    void Show(double share) override;
    void Hide(double share) override;

private:
    void Update(double share, bool visible);

    QString application; // application://<desktop entry>
    bool connected = false;
    bool tried = false; // connecting is left until there is something to show
};

} // namespace platform::Desktop
