#include "Services/Browsers/BrowserWindowInventoryService.hpp"

#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include <QChar>

namespace quaymark {

namespace browser_window_inventory_detail {

bool isStandardWindow(const AccessibilityWindowDetails& window)
{
    return window.role == QStringLiteral("AXWindow") && window.subrole == QStringLiteral("AXStandardWindow");
}

bool isTooSmall(const QRectF& frame, double limit)
{
    return frame.width() < limit || frame.height() < limit;
}

// Known, not empty, and none of them shown: the window sits on a Space that is not on screen.
bool isOnHiddenSpacesOnly(quint32 number, const QHash<quint32, QSet<quint64>>& spacesByWindowID,
                          const QSet<quint64>& activeSpaceIDs)
{
    const auto found = spacesByWindowID.constFind(number);
    return found != spacesByWindowID.constEnd() && !found->isEmpty() && !found->intersects(activeSpaceIDs);
}

template <typename Item, typename Number>
QHash<quint32, Item> firstByNumber(const QList<Item>& items, Number number)
{
    QHash<quint32, Item> result;
    for (const Item& item : items) {
        const std::optional<quint32> n = number(item);
        if (n && !result.contains(*n))
            result.insert(*n, item);
    }
    return result;
}

QHash<quint32, AccessibilityWindowDetails> accessibilityByNumber(const QList<AccessibilityWindowDetails>& windows)
{
    return firstByNumber(windows, [](const AccessibilityWindowDetails& w) { return w.id; });
}

QHash<quint32, BrowserWindowInventoryCandidate> candidatesByNumber(const QList<BrowserWindowInventoryCandidate>& windows)
{
    return firstByNumber(windows, [](const BrowserWindowInventoryCandidate& w) { return std::optional<quint32>(w.id); });
}

bool isInvisibleFormatCharacter(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

constexpr quint64 kTagBit0 = quint64(1);
constexpr quint64 kTagBit60 = quint64(1) << 60;
constexpr quint64 kFullscreenSpaceBit = 0x20;

} // namespace browser_window_inventory_detail


std::optional<QList<BrowserWindowInventoryCandidate>>
BrowserWindowSystemProvider::copyCGWindows(const platform::WindowServer& windowServer)
{
    const auto listing = windowServer.windowList(platform::WindowListOption::ExcludeDesktopElements);
    if (!listing)
        return std::nullopt;
    QList<BrowserWindowInventoryCandidate> result;
    for (const platform::WindowServerWindow& window : *listing) {
        if (window.layer != 0 || window.number == 0)
            continue;
        result.append({window.number, window.ownerPid, window.title.value_or(QString()), window.bounds, window.isOnScreen,
                       window.alpha});
    }
    return result;
}

QList<quint32> BrowserWindowInventoryPolicy::acceptedWindowServerWindowIDs(
    const QList<AccessibilityWindowDetails>& accessibilityWindows, const QList<BrowserWindowInventoryCandidate>& cgWindows,
    const QSet<quint64>& activeSpaceIDs, const QHash<quint32, QSet<quint64>>& spacesByWindowID, bool isAppHidden,
    const QHash<quint32, WindowPreviewWindowServerState>& windowServerStatesByWindowID,
    const std::optional<QString>& bundleIdentifier)
{
    namespace detail = browser_window_inventory_detail;
    const auto axByNumber = detail::accessibilityByNumber(accessibilityWindows);
    const bool isDia = bundleIdentifier
        && bundleIdentifier->compare(QStringLiteral("company.thebrowser.dia"), Qt::CaseInsensitive) == 0;
    QList<quint32> accepted;
    QSet<quint32> met;
    for (const BrowserWindowInventoryCandidate& candidate : cgWindows) {
        const quint32 n = candidate.id;
        if (met.contains(n))
            continue;
        met.insert(n);
        const auto stateIt = windowServerStatesByWindowID.constFind(n);
        const WindowPreviewWindowServerState* state =
            stateIt == windowServerStatesByWindowID.constEnd() ? nullptr : &*stateIt;
        const bool hiddenSpacesOnly = detail::isOnHiddenSpacesOnly(n, spacesByWindowID, activeSpaceIDs);

        if (const auto ax = axByNumber.constFind(n); ax != axByNumber.constEnd()) {
            if (!detail::isStandardWindow(*ax) || detail::isTooSmall(candidate.frame, 100) || (state && state->level != 0))
                continue;
            if (ax->isMinimized || (state && (state->tags & detail::kTagBit60)) || isAppHidden) {
                accepted.append(n);
                continue;
            }
            if (candidate.alpha <= 0)
                continue;
            if (ax->isFullscreen || (state && (state->spaceTypeMask & detail::kFullscreenSpaceBit)) || candidate.isOnScreen
                || hiddenSpacesOnly)
                accepted.append(n);
            continue;
        }

        if (!state || state->level != 0 || !(state->tags & detail::kTagBit0) || state->spaceTypeMask == 0)
            continue;
        if (detail::isTooSmall(candidate.frame, 100))
            continue;
        const bool isSpecial =
            (state->spaceTypeMask & detail::kFullscreenSpaceBit) || (state->tags & detail::kTagBit60) || isAppHidden;
        const bool hasTitle = !candidate.title.trimmed().isEmpty();
        if (isDia && !isSpecial && !hasTitle)
            continue;
        if (candidate.alpha <= 0) {
            if (isSpecial)
                accepted.append(n);
            continue;
        }
        if (isSpecial || candidate.isOnScreen) {
            accepted.append(n);
            continue;
        }
        const auto spaces = spacesByWindowID.constFind(n);
        if (spaces == spacesByWindowID.constEnd() || spaces->isEmpty()) {
            if (hasTitle)
                accepted.append(n);
            continue;
        }
        if (!spaces->intersects(activeSpaceIDs))
            accepted.append(n);
    }
    return accepted;
}

QList<quint32> BrowserWindowInventoryPolicy::acceptedAccessibilityWindowIDs(
    const QList<AccessibilityWindowDetails>& accessibilityWindows, const QList<BrowserWindowInventoryCandidate>& cgWindows,
    const QSet<quint64>& activeSpaceIDs, const QHash<quint32, QSet<quint64>>& spacesByWindowID, bool isAppHidden)
{
    namespace detail = browser_window_inventory_detail;
    const auto candidates = detail::candidatesByNumber(cgWindows);
    QList<quint32> accepted;
    QSet<quint32> met;
    for (const AccessibilityWindowDetails& window : accessibilityWindows) {
        if (!detail::isStandardWindow(window) || !window.id)
            continue;
        const quint32 n = *window.id;
        if (met.contains(n))
            continue;
        met.insert(n);
        const auto candidate = candidates.constFind(n);
        const bool onScreen = candidate != candidates.constEnd() && candidate->isOnScreen;
        if (window.isMinimized || window.isFullscreen || isAppHidden || onScreen
            || detail::isOnHiddenSpacesOnly(n, spacesByWindowID, activeSpaceIDs))
            accepted.append(n);
    }
    return accepted;
}

std::optional<QString> BrowserWindowInventoryPolicy::cleanedTitle(const std::optional<QString>& title, const QString& appName)
{
    namespace detail = browser_window_inventory_detail;
    QString kept;
    for (const char32_t c : title.value_or(QString()).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // The platform's control characters (Cc and Cf) and the invisible marks among them.
        if (category == QChar::Other_Control || category == QChar::Other_Format || detail::isInvisibleFormatCharacter(c))
            continue;
        kept.append(QString::fromUcs4(&c, 1));
    }
    kept = kept.trimmed();
    // An empty name would cut at any dash.
    if (!appName.isEmpty()) {
        const qsizetype at = kept.lastIndexOf(QStringLiteral(" - ") + appName, -1, Qt::CaseInsensitive);
        if (at >= 0)
            kept = kept.left(at).trimmed();
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept;
}

BrowserWindowInventoryService::BrowserWindowInventoryService(Providers providers) : m_providers(std::move(providers)) {}

BrowserWindowInventoryService BrowserWindowInventoryService::standard(std::shared_ptr<const platform::WindowServer> windowServer,
                                                                      std::shared_ptr<const platform::Permissions> permissions,
                                                                      std::shared_ptr<const AccessibilityService> accessibility,
                                                                      std::shared_ptr<const SkyLightSpaceAPI> spaces)
{
    Providers p;
    const auto basic = [windowServer]() -> std::optional<QList<BrowserWindowInventoryCandidate>> {
        if (!windowServer)
            return std::nullopt;
        return BrowserWindowSystemProvider::copyCGWindows(*windowServer);
    };
    p.windowListProvider = [basic]() -> std::optional<WindowPreviewWindowList> {
        auto windows = basic();
        if (!windows)
            return std::nullopt;
        return WindowPreviewWindowList{std::move(*windows), {}, false};
    };
    p.requiresWindowServerAuthority = false;
    p.screenRecordingAccessProvider = [permissions] {
        return ScreenRecordingSystemReader::currentStatus(permissions.get()) == TCCPermissionStatus::allowed;
    };
    p.basicCGWindowProvider = basic;
    p.accessibilityProvider = [accessibility](const QSet<qint32>& pids) {
        QHash<qint32, AccessibilityWindowInventoryResult> result;
        if (accessibility)
            return accessibility->trustedWindowInventory(pids);
        for (const qint32 pid : pids)
            result.insert(pid, AccessibilityWindowInventoryResult::unavailable());
        return result;
    };
    p.spaceProvider = [spaces](const QSet<quint32>& windowIDs) -> std::optional<BrowserWindowSpaceSnapshot> {
        if (!spaces)
            return std::nullopt;
        auto snapshot = spaces->snapshot(windowIDs);
        if (!snapshot)
            return std::nullopt;
        return BrowserWindowSpaceSnapshot{std::move(snapshot->activeSpaceIDs), std::move(snapshot->spacesByWindowID)};
    };
    return BrowserWindowInventoryService(std::move(p));
}

BrowserWindowInventorySnapshot BrowserWindowInventoryService::unavailableSnapshot(const QList<BrowserWindowScanTarget>& targets)
{
    BrowserWindowInventorySnapshot snapshot;
    for (const BrowserWindowScanTarget& target : targets) {
        BrowserWindowInventoryAppSnapshot app{target.appID, target.processIDs, {}};
        for (const qint32 pid : target.processIDs)
            app.resultsByPID.insert(pid, BrowserWindowProcessInventoryResult{});
        snapshot.apps.append(std::move(app));
    }
    return snapshot;
}

BrowserWindowInventorySnapshot BrowserWindowInventoryService::snapshot(const QList<BrowserWindowScanTarget>& targets) const
{
    if (targets.isEmpty())
        return {};
    QSet<qint32> allPIDs;
    for (const BrowserWindowScanTarget& target : targets)
        allPIDs.unite(target.processIDs);

    QList<BrowserWindowInventoryCandidate> listed;
    std::optional<QHash<quint32, WindowPreviewWindowServerState>> states;
    const bool usesFullListing = !m_providers.requiresWindowServerAuthority
        || (m_providers.screenRecordingAccessProvider && m_providers.screenRecordingAccessProvider());
    if (usesFullListing) {
        const auto list = m_providers.windowListProvider ? m_providers.windowListProvider() : std::nullopt;
        if (!list)
            return unavailableSnapshot(targets);
        const bool hasStates = list->statesByWindowID && !list->statesByWindowID->isEmpty();
        if (m_providers.requiresWindowServerAuthority && (!list->coversAllSpaces || !hasStates))
            return unavailableSnapshot(targets);
        listed = list->windows;
        if (hasStates)
            states = list->statesByWindowID;
    } else {
        auto basic = m_providers.basicCGWindowProvider ? m_providers.basicCGWindowProvider() : std::nullopt;
        if (!basic)
            return unavailableSnapshot(targets);
        listed = std::move(*basic);
    }

    const auto accessibility = m_providers.accessibilityProvider ? m_providers.accessibilityProvider(allPIDs)
                                                                 : QHash<qint32, AccessibilityWindowInventoryResult>{};
    QHash<qint32, QList<BrowserWindowInventoryCandidate>> candidatesByPID;
    QSet<quint32> windowIDs;
    for (const BrowserWindowInventoryCandidate& candidate : std::as_const(listed)) {
        if (!allPIDs.contains(candidate.ownerPID))
            continue;
        candidatesByPID[candidate.ownerPID].append(candidate);
        windowIDs.insert(candidate.id);
    }
    const auto spaces = m_providers.spaceProvider ? m_providers.spaceProvider(windowIDs) : std::nullopt;
    if (!spaces)
        return unavailableSnapshot(targets);

    BrowserWindowInventorySnapshot snapshot;
    for (const BrowserWindowScanTarget& target : targets) {
        BrowserWindowInventoryAppSnapshot app{target.appID, target.processIDs, {}};
        for (const qint32 pid : target.processIDs) {
            const auto answer = accessibility.constFind(pid);
            app.resultsByPID.insert(
                pid, processResult(pid, target, candidatesByPID.value(pid),
                                   answer == accessibility.constEnd() ? AccessibilityWindowInventoryResult::unavailable() : *answer,
                                   *spaces, states));
        }
        snapshot.apps.append(std::move(app));
    }
    return snapshot;
}

BrowserWindowProcessInventoryResult BrowserWindowInventoryService::processResult(
    qint32 pid, const BrowserWindowScanTarget& target, const QList<BrowserWindowInventoryCandidate>& cgWindows,
    const AccessibilityWindowInventoryResult& accessibilityResult, const BrowserWindowSpaceSnapshot& spaceSnapshot,
    const std::optional<QHash<quint32, WindowPreviewWindowServerState>>& windowServerStatesByWindowID)
{
    namespace detail = browser_window_inventory_detail;
    const bool hasStates = windowServerStatesByWindowID.has_value();
    if (!accessibilityResult.isVerified() && !hasStates)
        return {};
    const QList<AccessibilityWindowDetails>& axWindows = accessibilityResult.windows();
    const bool hasStandard = std::any_of(axWindows.cbegin(), axWindows.cend(), detail::isStandardWindow);
    if (!hasStandard && !cgWindows.isEmpty() && !hasStates)
        return {};

    const bool isHidden = target.hiddenProcessIDs.contains(pid);
    const QList<quint32> accepted = hasStates
        ? BrowserWindowInventoryPolicy::acceptedWindowServerWindowIDs(axWindows, cgWindows, spaceSnapshot.activeSpaceIDs,
                                                                      spaceSnapshot.spacesByWindowID, isHidden,
                                                                      *windowServerStatesByWindowID, target.bundleIdentifier)
        : BrowserWindowInventoryPolicy::acceptedAccessibilityWindowIDs(axWindows, cgWindows, spaceSnapshot.activeSpaceIDs,
                                                                       spaceSnapshot.spacesByWindowID, isHidden);

    const auto axByNumber = detail::accessibilityByNumber(axWindows);
    const auto candidates = detail::candidatesByNumber(cgWindows);
    BrowserWindowProcessInventoryResult result;
    result.isVerified = true;
    QSet<quint32> acceptedSet;
    for (const quint32 n : accepted) {
        const auto candidate = candidates.constFind(n);
        const auto ax = axByNumber.constFind(n);
        const bool hasCandidate = candidate != candidates.constEnd();
        const bool hasAXFrame = ax != axByNumber.constEnd() && ax->frame.has_value();
        if (!hasCandidate && !hasAXFrame)
            continue;
        WindowInfo window;
        window.id = n;
        window.ownerPID = pid;
        window.ownerName = target.ownerName;
        window.bundleIdentifier = target.bundleIdentifier;
        window.frame = hasCandidate ? candidate->frame : *ax->frame;
        std::optional<QString> title;
        if (hasCandidate)
            title = BrowserWindowInventoryPolicy::cleanedTitle(candidate->title, target.ownerName);
        if (!title && ax != axByNumber.constEnd())
            title = BrowserWindowInventoryPolicy::cleanedTitle(ax->title, target.ownerName);
        window.title = title.value_or(QString());
        result.windows.append(window);
        acceptedSet.insert(n);
    }
    for (const BrowserWindowInventoryCandidate& candidate : cgWindows) {
        if (candidate.isOnScreen && acceptedSet.contains(candidate.id))
            result.onScreenWindowIDs.insert(candidate.id);
    }
    return result;
}

} // namespace quaymark
