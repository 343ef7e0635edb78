#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/AccessibilityWindowDetails.hpp"
#include "Models/Browsers/BrowserWindowInventoryCandidate.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AccessibilityService;
class AXRemoteWindowResolver;

namespace platform {
struct Platform;
}

// One application's windows worth a preview, merged from the window server's list across Spaces
// (with its per-window states), the Spaces, and the application's accessibility windows (those on
// Spaces not shown found by the remote search). A window verified through accessibility stays
// trusted for 1.5 s after it was last seen there. Synchronous and blocking (accessibility
// messaging, the remote search): run it off the main thread. Any thread may call it, several at
// once; the verified-detail cache has a lock of its own, held only to read or write it.
class WindowPreviewInventoryService {
public:
    static constexpr Duration scanDiscoveryBudget = Duration(180);
    static constexpr Duration livenessDiscoveryBudget = Duration(120);
    static constexpr Duration verifiedDetailRetention = Duration(1500);

    using WindowListProvider = std::function<std::optional<WindowPreviewWindowList>()>;
    using AccessibilityProvider = std::function<QHash<qint32, AccessibilityWindowInventoryResult>(const QSet<qint32>&)>;
    using SpaceProvider = std::function<std::optional<WindowPreviewSpaceSnapshot>(const QSet<quint32>&)>;
    using TrustProvider = std::function<bool()>;
    // Polled between the steps of a scan: true ends it without snapshots.
    using CancellationCheck = std::function<bool()>;

    struct Providers {
        WindowListProvider windowListProvider;
        AccessibilityProvider accessibilityProvider;
        SpaceProvider spaceProvider;
        std::shared_ptr<AXRemoteWindowResolver> remoteResolver; // none: no remote search
        TrustProvider isAccessibilityTrusted;
        const Clock* clock = nullptr; // none: the system clock
    };

    explicit WindowPreviewInventoryService(Providers providers);
    // The program's service: the window server's list across Spaces while screen recording is
    // allowed (else the public list of shown Spaces, else accessibility alone), the Spaces, the
    // accessibility windows (a service of its own over the platform when none is given) and a
    // remote resolver of its own.
    WindowPreviewInventoryService(const platform::Platform& platform, std::shared_ptr<const AccessibilityService> accessibility,
                                  const Clock& clock);

    WindowPreviewInventoryScan scan(const WindowPreviewTarget& target, const CancellationCheck& isCancelled = {});
    // The window's snapshot from a full scan.
    std::optional<WindowPreviewSnapshot> snapshot(const WindowPreviewTarget& target, quint32 windowID,
                                                  const CancellationCheck& isCancelled = {});
    WindowPreviewWindowLiveness liveness(const WindowPreviewTarget& target, quint32 windowID,
                                         const CancellationCheck& isCancelled = {});

    std::shared_ptr<AXRemoteWindowResolver> remoteResolver() const { return m_providers.remoteResolver; }

private:
    using Records = QHash<quint32, AccessibilityWindowDetails>;

    WindowPreviewInventoryScan accessibilityOnlyScan(const WindowPreviewTarget& target) const;
    Records cachedVerifiedDetails(const QString& appID, const QSet<quint32>& candidateWindowIDs) const;
    void storeVerifiedDetails(const Records& records, const QString& appID, const QSet<quint32>& acceptedWindowIDs,
                              const QSet<quint32>& freshlyVerifiedWindowIDs);
    bool isTrusted() const { return m_providers.isAccessibilityTrusted && m_providers.isAccessibilityTrusted(); }
    QHash<qint32, AccessibilityWindowInventoryResult> accessibilityResults(const QSet<qint32>& pids) const;

    Providers m_providers;
    const Clock& m_clock;
    mutable QMutex m_lock; // the two maps below, nothing else
    QHash<QString, Records> m_verifiedDetailsByAppID;
    QHash<QString, QHash<quint32, Duration>> m_verifiedLastSeenByAppID; // monotonic time
};

} // namespace quaymark
