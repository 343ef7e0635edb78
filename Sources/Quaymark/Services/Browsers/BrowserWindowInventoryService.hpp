#pragma once

#include "Models/Apps/AccessibilityWindowDetails.hpp"
#include "Models/Browsers/BrowserWindowInventoryCandidate.hpp"
#include "Models/Browsers/BrowserWindowInventorySnapshot.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AccessibilityService;
class SkyLightSpaceAPI;

namespace platform {
class Permissions;
class WindowServer;
} // namespace platform

namespace BrowserWindowSystemProvider {
// The public listing: windows at layer 0 with an owner, a number and bounds, in listing order;
// none when the window server gives no list.
std::optional<QList<BrowserWindowInventoryCandidate>> copyCGWindows(const platform::WindowServer& windowServer);
} // namespace BrowserWindowSystemProvider

namespace BrowserWindowInventoryPolicy {

// Acceptance from the window-server states (and the Accessibility windows where they exist);
// the accepted numbers in listing order.
QList<quint32> acceptedWindowServerWindowIDs(const QList<AccessibilityWindowDetails>& accessibilityWindows,
                                             const QList<BrowserWindowInventoryCandidate>& cgWindows,
                                             const QSet<quint64>& activeSpaceIDs,
                                             const QHash<quint32, QSet<quint64>>& spacesByWindowID, bool isAppHidden,
                                             const QHash<quint32, WindowPreviewWindowServerState>& windowServerStatesByWindowID,
                                             const std::optional<QString>& bundleIdentifier);

// Acceptance without states: the standard Accessibility windows, in their order.
QList<quint32> acceptedAccessibilityWindowIDs(const QList<AccessibilityWindowDetails>& accessibilityWindows,
                                              const QList<BrowserWindowInventoryCandidate>& cgWindows,
                                              const QSet<quint64>& activeSpaceIDs,
                                              const QHash<quint32, QSet<quint64>>& spacesByWindowID, bool isAppHidden);

// The title without control and invisible format characters, trimmed, cut before the last
// " - <appName>" (any letter case); none when nothing is left.
std::optional<QString> cleanedTitle(const std::optional<QString>& title, const QString& appName);

} // namespace BrowserWindowInventoryPolicy

// Lists the windows of browser processes from the window server, Accessibility and the Spaces.
// Holds no mutable state: a copy may run on any thread.
class BrowserWindowInventoryService {
public:
    using WindowListProvider = std::function<std::optional<WindowPreviewWindowList>()>;
    using FlagProvider = std::function<bool()>;
    using CandidateProvider = std::function<std::optional<QList<BrowserWindowInventoryCandidate>>()>;
    using AccessibilityProvider = std::function<QHash<qint32, AccessibilityWindowInventoryResult>(const QSet<qint32>&)>;
    using SpaceProvider = std::function<std::optional<BrowserWindowSpaceSnapshot>(const QSet<quint32>&)>;

    struct Providers {
        WindowListProvider windowListProvider;
        bool requiresWindowServerAuthority = true;
        FlagProvider screenRecordingAccessProvider = [] { return false; };
        CandidateProvider basicCGWindowProvider = [] { return std::nullopt; };
        AccessibilityProvider accessibilityProvider = [](const QSet<qint32>&) {
            return QHash<qint32, AccessibilityWindowInventoryResult>{};
        };
        SpaceProvider spaceProvider = [](const QSet<quint32>&) { return std::nullopt; };
    };

    explicit BrowserWindowInventoryService(Providers providers);

    // The program's service over the platform. There is no listing with window-server states
    // here, so the public listing is trusted and acceptance goes by the Accessibility windows.
    static BrowserWindowInventoryService standard(std::shared_ptr<const platform::WindowServer> windowServer,
                                                  std::shared_ptr<const platform::Permissions> permissions,
                                                  std::shared_ptr<const AccessibilityService> accessibility,
                                                  std::shared_ptr<const SkyLightSpaceAPI> spaces);

    // One app snapshot per target, in target order; problems show as unavailable results.
    BrowserWindowInventorySnapshot snapshot(const QList<BrowserWindowScanTarget>& targets) const;

    static BrowserWindowInventorySnapshot unavailableSnapshot(const QList<BrowserWindowScanTarget>& targets);

    // One process: its candidates in listing order, its Accessibility answer, the Spaces and the
    // states (none: the listing carried no states).
    static BrowserWindowProcessInventoryResult
    processResult(qint32 pid, const BrowserWindowScanTarget& target, const QList<BrowserWindowInventoryCandidate>& cgWindows,
                  const AccessibilityWindowInventoryResult& accessibilityResult, const BrowserWindowSpaceSnapshot& spaceSnapshot,
                  const std::optional<QHash<quint32, WindowPreviewWindowServerState>>& windowServerStatesByWindowID);

private:
    Providers m_providers;
};

} // namespace quaymark
