#pragma once

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class WindowServer;
}

// The Spaces shown on the displays, the Spaces of each window asked about (an empty set for a
// window on none) and the full-screen Spaces.
struct SkyLightSpaceSnapshot {
    QSet<quint64> activeSpaceIDs;
    QHash<quint32, QSet<quint64>> spacesByWindowID;
    QSet<quint64> fullscreenSpaceIDs;

    bool operator==(const SkyLightSpaceSnapshot&) const = default;
};

// Reads the Spaces through the platform's window server; it changes nothing there. Immutable
// after creation, so any thread may take snapshots.
class SkyLightSpaceAPI {
public:
    explicit SkyLightSpaceAPI(std::shared_ptr<const platform::WindowServer> windowServer);

    // None when the Spaces cannot be read: no window server, or no display showing a Space.
    std::optional<SkyLightSpaceSnapshot> snapshot(const QSet<quint32>& windowIDs) const;

private:
    std::shared_ptr<const platform::WindowServer> m_windowServer;
};

} // namespace quaymark
