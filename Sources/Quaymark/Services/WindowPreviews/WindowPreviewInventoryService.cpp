#include "Services/WindowPreviews/WindowPreviewInventoryService.hpp"

#include "Platform/Platform.hpp"
#include "Services/Accessibility/AXRemoteWindowResolver.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"
#include "Services/WindowPreviews/WindowPreviewInventoryPolicy.hpp"
#include "Services/WindowPreviews/WindowPreviewSkyLightWindowAPI.hpp"

#include <algorithm>

namespace quaymark {

namespace {

namespace policy = WindowPreviewInventoryPolicy;

bool inventoryIsStandardWindow(const AccessibilityWindowDetails& details)
{
    return details.role == QLatin1String("AXWindow") && details.subrole == QLatin1String("AXStandardWindow");
}

QList<qint32> inventoryOrderedPIDs(const QSet<qint32>& pids)
{
    QList<qint32> ordered(pids.cbegin(), pids.cend());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

bool inventoryIsFullscreenSpace(const WindowPreviewWindowServerState* state)
{
    return state && (state->spaceTypeMask & policy::fullscreenSpaceBit) != 0;
}

bool inventoryIsMinimizedTag(const WindowPreviewWindowServerState* state)
{
    return state && (state->tags & policy::minimizedTag) != 0;
}

bool inventoryNoneShown(const QSet<quint64>& spaces, const QSet<quint64>& active)
{
    return std::none_of(spaces.cbegin(), spaces.cend(), [&](quint64 id) { return active.contains(id); });
}

} // namespace

WindowPreviewInventoryService::WindowPreviewInventoryService(Providers providers)
    : m_providers(std::move(providers)), m_clock(m_providers.clock ? *m_providers.clock : SystemClock::shared())
{
}

namespace {

WindowPreviewInventoryService::Providers inventoryStandardProviders(const platform::Platform& platform,
                                                                    std::shared_ptr<const AccessibilityService> accessibility,
                                                                    const Clock& clock)
{
    if (!accessibility) {
        accessibility = std::make_shared<AccessibilityService>(
            AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, platform.keyEvents, nullptr, nullptr});
    }
    std::shared_ptr<const platform::WindowServer> windowServer = platform.windowServer;
    std::shared_ptr<const platform::Permissions> permissions = platform.permissions;
    const auto skyLight = std::make_shared<WindowPreviewSkyLightWindowAPI>(windowServer);
    const auto spaces = std::make_shared<SkyLightSpaceAPI>(windowServer);

    WindowPreviewInventoryService::Providers p;
    p.windowListProvider = [windowServer, permissions, skyLight]() -> std::optional<WindowPreviewWindowList> {
        if (ScreenRecordingSystemReader::currentStatus(permissions.get()) != TCCPermissionStatus::allowed)
            return std::nullopt;
        if (auto list = skyLight->copyWindowList())
            return list;
        if (!windowServer)
            return std::nullopt;
        auto windows = BrowserWindowSystemProvider::copyCGWindows(*windowServer);
        if (!windows)
            return std::nullopt;
        return WindowPreviewWindowList{std::move(*windows), std::nullopt, false};
    };
    p.accessibilityProvider = [accessibility](const QSet<qint32>& pids) { return accessibility->trustedWindowInventory(pids); };
    p.spaceProvider = [spaces](const QSet<quint32>& windowIDs) -> std::optional<WindowPreviewSpaceSnapshot> {
        auto snapshot = spaces->snapshot(windowIDs);
        if (!snapshot)
            return std::nullopt;
        return WindowPreviewSpaceSnapshot{std::move(snapshot->activeSpaceIDs), std::move(snapshot->spacesByWindowID),
                                          std::move(snapshot->fullscreenSpaceIDs)};
    };
    p.remoteResolver = std::make_shared<AXRemoteWindowResolver>(platform.accessibility, clock);
    std::shared_ptr<const platform::Accessibility> ax = platform.accessibility;
    p.isAccessibilityTrusted = [ax] { return ax && ax->isProcessTrusted(); };
    p.clock = &clock;
    return p;
}

} // namespace

WindowPreviewInventoryService::WindowPreviewInventoryService(const platform::Platform& platform,
                                                             std::shared_ptr<const AccessibilityService> accessibility,
                                                             const Clock& clock)
    : WindowPreviewInventoryService(inventoryStandardProviders(platform, std::move(accessibility), clock))
{
}

QHash<qint32, AccessibilityWindowInventoryResult> WindowPreviewInventoryService::accessibilityResults(const QSet<qint32>& pids) const
{
    if (!m_providers.accessibilityProvider)
        return {};
    return m_providers.accessibilityProvider(pids);
}

WindowPreviewInventoryScan WindowPreviewInventoryService::scan(const WindowPreviewTarget& target, const CancellationCheck& isCancelled)
{
    if (target.processIDs.isEmpty())
        return {};
    const auto list = m_providers.windowListProvider ? m_providers.windowListProvider() : std::nullopt;
    if (!list)
        return accessibilityOnlyScan(target);

    // The target's windows in list order.
    QHash<quint32, const BrowserWindowInventoryCandidate*> candidates;
    QHash<quint32, int> cgOrder;
    QList<const BrowserWindowInventoryCandidate*> ordered;
    QSet<quint32> candidateIDs;
    for (const BrowserWindowInventoryCandidate& window : list->windows) {
        if (!target.processIDs.contains(window.ownerPID) || candidates.contains(window.id))
            continue;
        cgOrder.insert(window.id, int(ordered.size()));
        candidates.insert(window.id, &window);
        ordered.append(&window);
        candidateIDs.insert(window.id);
    }
    const auto states = list->statesByWindowID;
    const auto stateOf = [&](quint32 id) -> const WindowPreviewWindowServerState* {
        if (!states)
            return nullptr;
        const auto it = states->constFind(id);
        return it == states->cend() ? nullptr : &*it;
    };
    const auto cancelledScan = [&] { return WindowPreviewInventoryScan{{}, false, candidateIDs}; };

    const auto spaces = m_providers.spaceProvider ? m_providers.spaceProvider(candidateIDs) : std::nullopt;
    const auto accessibility = accessibilityResults(target.processIDs);

    Records records;
    {
        const QMutexLocker locker(&m_lock);
        records = cachedVerifiedDetails(target.appID, candidateIDs);
    }
    const QSet<quint32> cachedIDs(records.keyBegin(), records.keyEnd());
    QSet<quint32> freshlyVerified;
    bool sawVerifiedList = false;
    bool accessibilityMissing = false;
    const QList<qint32> pids = inventoryOrderedPIDs(target.processIDs);
    for (const qint32 pid : pids) {
        const auto it = accessibility.constFind(pid);
        if (it == accessibility.cend() || !it->isVerified()) {
            accessibilityMissing = true;
            continue;
        }
        sawVerifiedList = true;
        for (const AccessibilityWindowDetails& entry : it->windows()) {
            if (!inventoryIsStandardWindow(entry) || !entry.id)
                continue;
            const auto* candidate = candidates.value(*entry.id);
            if (!candidate || !policy::isLargeEnough(candidate->frame))
                continue;
            records.insert(*entry.id, entry);
            freshlyVerified.insert(*entry.id);
        }
    }
    if (isCancelled && isCancelled())
        return cancelledScan();

    // The remote search, for windows with neither a record nor a server state.
    const bool hasStates = states && !states->isEmpty();
    QSet<quint32> missing;
    for (const quint32 id : std::as_const(candidateIDs)) {
        if (!records.contains(id) && (!hasStates || !stateOf(id)))
            missing.insert(id);
    }
    if (!missing.isEmpty()) {
        for (const qint32 pid : pids) {
            if (isCancelled && isCancelled())
                return cancelledScan();
            QSet<quint32> owned;
            for (const quint32 id : std::as_const(missing)) {
                if (candidates.value(id)->ownerPID == pid)
                    owned.insert(id);
            }
            if (owned.isEmpty() || !m_providers.remoteResolver)
                continue;
            const auto found = m_providers.remoteResolver->discover(pid, owned, scanDiscoveryBudget, isCancelled);
            for (const AccessibilityWindowDetails& entry : found) {
                if (!inventoryIsStandardWindow(entry) || !entry.id)
                    continue;
                records.insert(*entry.id, entry);
                freshlyVerified.insert(*entry.id);
            }
        }
    }
    const bool accessibilityComplete = sawVerifiedList || (accessibilityMissing && isTrusted());

    const QSet<quint64> noSpaces;
    const QSet<quint64>& activeSpaces = spaces ? spaces->activeSpaceIDs : noSpaces;
    const auto windowSpacesOf = [&](quint32 id) -> const QSet<quint64>* {
        if (!spaces)
            return nullptr;
        const auto it = spaces->spacesByWindowID.constFind(id);
        return it == spaces->spacesByWindowID.cend() ? nullptr : &*it;
    };
    const auto accepts = [&](const BrowserWindowInventoryCandidate& window) {
        const auto* state = stateOf(window.id);
        const auto* windowSpaces = windowSpacesOf(window.id);
        const bool hasWindowSpaces = windowSpaces && !windowSpaces->isEmpty();
        if (const auto record = records.constFind(window.id); record != records.cend()) {
            if (!policy::isLargeEnough(window.frame))
                return false;
            if (state && state->level != policy::normalWindowLevel)
                return false;
            if (record->isMinimized)
                return true;
            if (inventoryIsMinimizedTag(state) || target.isHidden)
                return true;
            if (window.alpha <= 0)
                return false;
            if (record->isFullscreen || inventoryIsFullscreenSpace(state) || window.isOnScreen)
                return true;
            if (hasWindowSpaces)
                return inventoryNoneShown(*windowSpaces, activeSpaces);
            return cachedIDs.contains(window.id) && state && state->spaceTypeMask != 0;
        }
        if (state) {
            const std::optional<QSet<quint64>> spaceIDs = hasWindowSpaces ? std::optional(*windowSpaces) : std::nullopt;
            return policy::acceptsWindowServerDocument(window, *state, target.bundleIdentifier, spaceIDs, activeSpaces,
                                                       target.isHidden);
        }
        if (accessibilityComplete)
            return false;
        return (window.alpha > 0 || target.isHidden) && policy::isLargeEnough(window.frame) && (!spaces || hasWindowSpaces);
    };

    QList<const BrowserWindowInventoryCandidate*> accepted;
    QSet<quint32> acceptedIDs;
    for (const auto* window : std::as_const(ordered)) {
        if (accepts(*window)) {
            accepted.append(window);
            acceptedIDs.insert(window->id);
        }
    }
    {
        const QMutexLocker locker(&m_lock);
        storeVerifiedDetails(records, target.appID, acceptedIDs, freshlyVerified);
    }

    std::optional<quint32> current;
    for (const auto* window : std::as_const(accepted)) {
        if (window->isOnScreen) {
            current = window->id;
            break;
        }
    }
    QList<WindowPreviewSnapshot> snapshots;
    snapshots.reserve(accepted.size());
    for (const auto* window : std::as_const(accepted)) {
        const auto record = records.constFind(window->id);
        const bool hasRecord = record != records.cend();
        const auto* state = stateOf(window->id);
        WindowPreviewSnapshot snapshot;
        snapshot.id = window->id;
        snapshot.ownerPID = window->ownerPID;
        snapshot.ownerName = target.name;
        snapshot.bundleIdentifier = target.bundleIdentifier;
        QString title = window->title;
        if (title.isEmpty() && hasRecord)
            title = record->title.value_or(QString());
        snapshot.title = policy::cleanedTitle(title, target.name);
        snapshot.frame = hasRecord && record->frame ? *record->frame : window->frame;
        snapshot.isMinimized = hasRecord ? record->isMinimized : inventoryIsMinimizedTag(state);
        bool fullscreen = hasRecord && record->isFullscreen;
        if (!fullscreen && spaces) {
            if (const auto* windowSpaces = windowSpacesOf(window->id))
                fullscreen = windowSpaces->intersects(spaces->fullscreenSpaceIDs);
        }
        snapshot.isFullscreen = fullscreen || inventoryIsFullscreenSpace(state);
        snapshot.isCurrentWindow = current == window->id;
        snapshot.isOnScreen = window->isOnScreen;
        snapshots.append(std::move(snapshot));
    }

    WindowPreviewInventoryScan result;
    result.snapshots = policy::stableOrder(std::move(snapshots), cgOrder);
    result.isAuthoritative = list->coversAllSpaces && states.has_value() && spaces.has_value() && !accessibilityMissing;
    result.observedWindowIDs = candidateIDs;
    return result;
}

WindowPreviewInventoryScan WindowPreviewInventoryService::accessibilityOnlyScan(const WindowPreviewTarget& target) const
{
    const auto accessibility = accessibilityResults(target.processIDs);
    WindowPreviewInventoryScan result;
    bool haveCurrent = false;
    for (const qint32 pid : inventoryOrderedPIDs(target.processIDs)) {
        const auto it = accessibility.constFind(pid);
        if (it == accessibility.cend() || !it->isVerified())
            continue;
        for (const AccessibilityWindowDetails& entry : it->windows()) {
            if (!inventoryIsStandardWindow(entry) || !entry.id || !entry.frame || !policy::isLargeEnough(*entry.frame))
                continue;
            WindowPreviewSnapshot snapshot;
            snapshot.id = *entry.id;
            snapshot.ownerPID = pid;
            snapshot.ownerName = target.name;
            snapshot.bundleIdentifier = target.bundleIdentifier;
            snapshot.title = policy::cleanedTitle(entry.title.value_or(QString()), target.name);
            snapshot.frame = *entry.frame;
            snapshot.isMinimized = entry.isMinimized;
            snapshot.isFullscreen = entry.isFullscreen;
            snapshot.isCurrentWindow = !haveCurrent && !entry.isMinimized;
            haveCurrent = haveCurrent || snapshot.isCurrentWindow;
            snapshot.isOnScreen = !entry.isMinimized;
            result.observedWindowIDs.insert(snapshot.id);
            result.snapshots.append(std::move(snapshot));
        }
    }
    return result;
}

WindowPreviewInventoryService::Records WindowPreviewInventoryService::cachedVerifiedDetails(const QString& appID,
                                                                                           const QSet<quint32>& candidateWindowIDs) const
{
    Records result;
    const auto it = m_verifiedDetailsByAppID.constFind(appID);
    if (it == m_verifiedDetailsByAppID.cend())
        return result;
    for (auto entry = it->cbegin(); entry != it->cend(); ++entry) {
        if (candidateWindowIDs.contains(entry.key()))
            result.insert(entry.key(), entry.value());
    }
    return result;
}

void WindowPreviewInventoryService::storeVerifiedDetails(const Records& records, const QString& appID,
                                                         const QSet<quint32>& acceptedWindowIDs,
                                                         const QSet<quint32>& freshlyVerifiedWindowIDs)
{
    const Duration now = m_clock.monotonic();
    Records details = m_verifiedDetailsByAppID.value(appID);
    QHash<quint32, Duration> lastSeen = m_verifiedLastSeenByAppID.value(appID);
    for (const quint32 id : freshlyVerifiedWindowIDs) {
        const auto record = records.constFind(id);
        if (!acceptedWindowIDs.contains(id) || record == records.cend())
            continue;
        details.insert(id, *record);
        lastSeen.insert(id, now);
    }
    for (auto it = details.begin(); it != details.end();) {
        const auto seen = lastSeen.constFind(it.key());
        const bool keep = seen != lastSeen.cend()
            && (acceptedWindowIDs.contains(it.key()) || now - *seen < verifiedDetailRetention);
        if (keep) {
            ++it;
        } else {
            lastSeen.remove(it.key());
            it = details.erase(it);
        }
    }
    for (auto it = lastSeen.begin(); it != lastSeen.end();)
        it = details.contains(it.key()) ? std::next(it) : lastSeen.erase(it);
    m_verifiedDetailsByAppID.insert(appID, std::move(details));
    m_verifiedLastSeenByAppID.insert(appID, std::move(lastSeen));
}

std::optional<WindowPreviewSnapshot> WindowPreviewInventoryService::snapshot(const WindowPreviewTarget& target, quint32 windowID,
                                                                            const CancellationCheck& isCancelled)
{
    const WindowPreviewInventoryScan result = scan(target, isCancelled);
    for (const WindowPreviewSnapshot& snapshot : result.snapshots) {
        if (snapshot.id == windowID)
            return snapshot;
    }
    return std::nullopt;
}

WindowPreviewWindowLiveness WindowPreviewInventoryService::liveness(const WindowPreviewTarget& target, quint32 windowID,
                                                                    const CancellationCheck& isCancelled)
{
    using Liveness = WindowPreviewWindowLiveness;
    if (!isTrusted())
        return Liveness::unknown;
    const auto list = m_providers.windowListProvider ? m_providers.windowListProvider() : std::nullopt;
    if (!list)
        return Liveness::unknown;
    const auto listed = std::find_if(list->windows.cbegin(), list->windows.cend(), [&](const BrowserWindowInventoryCandidate& w) {
        return w.id == windowID && target.processIDs.contains(w.ownerPID);
    });
    if (listed == list->windows.cend())
        return Liveness::destroyed;
    const BrowserWindowInventoryCandidate& window = *listed;

    const auto spaces = m_providers.spaceProvider ? m_providers.spaceProvider(QSet<quint32>{windowID}) : std::nullopt;
    const auto accessibility = accessibilityResults(target.processIDs);
    Liveness fallback = Liveness::destroyed;
    std::optional<AccessibilityWindowDetails> record;
    const QList<qint32> pids = inventoryOrderedPIDs(target.processIDs);
    const auto isThisWindow = [&](const AccessibilityWindowDetails& entry) {
        return entry.id == windowID && inventoryIsStandardWindow(entry);
    };
    for (const qint32 pid : pids) {
        const auto it = accessibility.constFind(pid);
        if (it == accessibility.cend() || !it->isVerified()) {
            fallback = Liveness::unknown;
            continue;
        }
        if (record)
            continue;
        const auto& windows = it->windows();
        if (const auto found = std::find_if(windows.cbegin(), windows.cend(), isThisWindow); found != windows.cend())
            record = *found;
    }
    if (!record && m_providers.remoteResolver) {
        for (const qint32 pid : pids) {
            if (isCancelled && isCancelled())
                break;
            const auto found = m_providers.remoteResolver->discover(pid, QSet<quint32>{windowID}, livenessDiscoveryBudget, isCancelled);
            if (const auto it = std::find_if(found.cbegin(), found.cend(), isThisWindow); it != found.cend()) {
                record = *it;
                break;
            }
        }
    }

    const WindowPreviewWindowServerState* state = nullptr;
    if (list->statesByWindowID) {
        const auto it = list->statesByWindowID->constFind(windowID);
        if (it != list->statesByWindowID->cend())
            state = &*it;
    }
    const QSet<quint64>* windowSpaces = nullptr;
    if (spaces) {
        const auto it = spaces->spacesByWindowID.constFind(windowID);
        if (it != spaces->spacesByWindowID.cend())
            windowSpaces = &*it;
    }
    const bool hasWindowSpaces = windowSpaces && !windowSpaces->isEmpty();
    const QSet<quint64> noSpaces;
    const QSet<quint64>& activeSpaces = spaces ? spaces->activeSpaceIDs : noSpaces;

    if (record) {
        if (!spaces)
            return Liveness::live;
        if (!policy::isLargeEnough(window.frame) || (state && state->level != policy::normalWindowLevel))
            return Liveness::destroyed;
        if (record->isMinimized || inventoryIsMinimizedTag(state) || target.isHidden)
            return Liveness::live;
        if (window.alpha <= 0)
            return Liveness::destroyed;
        if (record->isFullscreen || inventoryIsFullscreenSpace(state) || window.isOnScreen)
            return Liveness::live;
        if (hasWindowSpaces)
            return inventoryNoneShown(*windowSpaces, activeSpaces) ? Liveness::live : Liveness::destroyed;
        return state && state->spaceTypeMask != 0 ? Liveness::live : Liveness::destroyed;
    }
    if (window.isOnScreen)
        return Liveness::live;
    if (!state)
        return fallback;
    const std::optional<QSet<quint64>> spaceIDs = hasWindowSpaces ? std::optional(*windowSpaces) : std::nullopt;
    return policy::acceptsWindowServerDocument(window, *state, target.bundleIdentifier, spaceIDs, activeSpaces, target.isHidden)
        ? Liveness::live
        : fallback;
}

} // namespace quaymark
