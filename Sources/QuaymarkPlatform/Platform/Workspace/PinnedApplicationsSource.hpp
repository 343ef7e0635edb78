#pragma once

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quaymark::platform {

enum class PinnedApplicationsErrorKind { ToolMissing, TimedOut, Failed, Unreadable };

struct PinnedApplicationsError {
    PinnedApplicationsErrorKind kind = PinnedApplicationsErrorKind::Failed;
    QString message;
};

// The applications the desktop's own launcher keeps pinned (GNOME Shell's favourites), as desktop
// file ids in the launcher's order. Read off the main thread only: it may run a child process.
class PinnedApplicationsSource {
public:
    virtual ~PinnedApplicationsSource() = default;
    // The list; none when the desktop keeps no such list; an error when it could not be read.
    virtual std::expected<std::optional<QStringList>, PinnedApplicationsError> pinnedDesktopIDs() const = 0;
};

} // namespace quaymark::platform
