#pragma once

#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"
#include "Services/DockTiles/SystemDockImportPlan.hpp"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ApplicationCatalogueSource;
class PinnedApplicationsSource;
} // namespace platform

// Where the first run finds the desktop's pinned applications: on the user's own desktop (a source
// of pinned applications is given) its own list matched to the catalogue by desktop id, every one
// kept; on the demo desktop (no such source) the Dock property list. Last uses come from
// the drawer's launch history and the catalogue's own records (GNOME Shell's). A value, read off
// the main thread; it touches nothing shared.
struct SystemDockSources {
    std::shared_ptr<platform::PinnedApplicationsSource> pinnedApplications;
    std::shared_ptr<platform::ApplicationCatalogueSource> catalogue;
    QString dockPropertyListPath; // "persistent-apps"; relative URLs in it name files beside it
    ApplicationLaunchHistory::LaunchTimes launchTimes;
    QDateTime now;

    // The plan; none when the desktop's list could not be read (no tool, a time-out): nothing is
    // imported then.
    std::optional<SystemDockImportPlan> read(const QSet<QString>& runningIDs) const;
};

} // namespace quaymark
