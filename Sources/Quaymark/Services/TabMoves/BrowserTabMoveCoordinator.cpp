#include "Services/TabMoves/BrowserTabMoveCoordinator.hpp"

#include "Platform/System/Permissions.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabMoveResolver.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabReopenService.hpp"

#include <algorithm>

namespace quaymark {

ScriptableBrowserTabReopenFallback::ScriptableBrowserTabReopenFallback(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

GenericTabInfo ScriptableBrowserTabReopenFallback::genericTab(const BrowserAccessibilityTabLocator& locator,
                                                              const WindowInfo& window, const QString& bundleIdentifier)
{
    GenericTabInfo tab;
    tab.id = GenericTabInfo::makeID(locator.ownerPID, locator.windowID, locator.index, locator.title);
    tab.ownerPID = locator.ownerPID;
    tab.windowID = locator.windowID;
    tab.windowFrame = locator.windowFrame;
    tab.index = locator.index;
    tab.title = locator.title;
    tab.url = locator.url;
    tab.bundleIdentifier = bundleIdentifier;
    tab.isSelected = window.title == locator.title;
    return tab;
}

BrowserTabMoveResult ScriptableBrowserTabReopenFallback::move(const BrowserAccessibilityTabMoveRequest& request,
                                                              const QString& bundleIdentifier) const
{
    const auto notMoved = BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
    if (bundleIdentifier.isEmpty() || !m_deps.permissions || !m_deps.identity
        || m_deps.permissions->automationStatus(bundleIdentifier) != platform::PermissionStatus::Allowed)
        return notMoved;
    const auto snapshot = m_deps.identity->snapshot(bundleIdentifier);
    if (!snapshot)
        return notMoved;

    QList<WindowInfo> windows = m_deps.windowsOfProcess ? m_deps.windowsOfProcess(request.source.ownerPID) : QList<WindowInfo>();
    const auto hasWindow = [&](quint32 id) {
        return std::any_of(windows.cbegin(), windows.cend(), [id](const WindowInfo& w) { return w.id == id; });
    };
    // A destination on another Space is missing from the list; the source window is not added.
    if (!hasWindow(request.destinationWindow.id))
        windows.append(request.destinationWindow);
    const auto sourceWindow = std::find_if(windows.cbegin(), windows.cend(),
                                           [&](const WindowInfo& w) { return w.id == request.source.windowID; });
    if (sourceWindow == windows.cend())
        return notMoved;

    const GenericTabInfo source = genericTab(request.source, *sourceWindow, bundleIdentifier);
    std::optional<GenericTabInfo> target;
    if (request.target)
        target = genericTab(*request.target, request.destinationWindow, bundleIdentifier);
    const auto resolved = ScriptableChromiumTabMoveResolver::resolve(source, request.destinationWindow, target,
                                                                     request.position, *snapshot, windows);
    if (!resolved)
        return notMoved;
    if (resolved->expectedURL.isEmpty())
        return BrowserTabMoveResult::failed(BrowserTabMoveFailure::urlUnavailable);

    const ScriptableChromiumTabReopenService reopen(bundleIdentifier, m_deps.scriptRunner);
    const auto output = reopen.reopen(*resolved);
    if (!output)
        return BrowserTabMoveResult::failed(BrowserTabMoveFailure::destinationOpenFailed);
    const QString answer = output->trimmed();
    if (answer == QLatin1String("reopened"))
        return BrowserTabMoveResult::reopened();
    if (answer == QLatin1String("openedOnly"))
        return BrowserTabMoveResult::openedButSourceNotClosed();
    return BrowserTabMoveResult::failed(BrowserTabMoveFailure::destinationOpenFailed);
}

BrowserTabMoveCoordinator::BrowserTabMoveCoordinator(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_fallback(m_deps.fallback)
{
}

BrowserTabMoveCoordinator::Route BrowserTabMoveCoordinator::route(const BrowserAccessibilityTabMoveRequest& request)
{
    const auto& bundle = request.destinationWindow.bundleIdentifier;
    if (bundle && bundle->compare(chromeBundleIdentifier, Qt::CaseInsensitive) == 0)
        return Route::chrome;
    if (request.capability == BrowserTabMoveCapability::safari)
        return Route::safari;
    if (bundle && bundle->compare(edgeBundleIdentifier, Qt::CaseInsensitive) == 0)
        return Route::edge;
    return request.source.windowID == request.destinationWindow.id ? Route::genericSameWindow : Route::genericCrossWindow;
}

BrowserTabMoveResult BrowserTabMoveCoordinator::nativeMove(const BrowserAccessibilityTabMoveRequest& request) const
{
    const bool moved = m_deps.accessibilityService && m_deps.accessibilityService->moveBrowserTab(request);
    return moved ? BrowserTabMoveResult::moved() : BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
}

BrowserTabMoveResult BrowserTabMoveCoordinator::moveNow(const BrowserAccessibilityTabMoveRequest& request) const
{
    switch (route(request)) {
    case Route::chrome:
    case Route::edge: {
        const auto native = nativeMove(request);
        if (native.kind == BrowserTabMoveResult::Kind::moved)
            return native;
        return m_fallback.move(request, route(request) == Route::chrome ? chromeBundleIdentifier : edgeBundleIdentifier);
    }
    case Route::safari:
        if (m_deps.safariMove)
            return m_deps.safariMove(request) ? BrowserTabMoveResult::moved()
                                              : BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
        return nativeMove(request);
    case Route::genericSameWindow:
        return nativeMove(request);
    case Route::genericCrossWindow:
        if (!m_deps.accessibilityService)
            return BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
        return m_deps.accessibilityService->reopenBrowserTab(request);
    }
    return BrowserTabMoveResult::failed(BrowserTabMoveFailure::nativeMoveFailed);
}

} // namespace quaymark
