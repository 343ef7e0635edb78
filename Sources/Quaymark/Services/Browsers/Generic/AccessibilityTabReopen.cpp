// Moving a tab by reopening it: its address is opened in a new tab of the destination window, and
// once the page is there the source tab is closed.

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QUrl>

namespace quaymark {

namespace {

using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kPress;
constexpr Duration sourceSelectedTimeout = Duration(400);
constexpr Duration pageAddressTimeout = Duration(800);
constexpr Duration pageLoadedTimeout = Duration(2000);

bool isReopenableAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                     QStringLiteral("data")};
    return schemes.contains(url.scheme().toLower());
}

// The browser shows the address it loaded in its own spelling (scheme and host lower-cased).
bool sameAddress(const std::optional<QString>& shown, const QString& address)
{
    return shown && (*shown == address || QUrl(*shown) == QUrl(address));
}

} // namespace

std::optional<QString> AccessibilityTabsService::waitForReopenURL(const QString& title, const Element& window,
                                                                  Duration timeout) const
{
    std::optional<QString> address;
    waitUntil(timeout, [&] {
        const auto records = webpageRecords(window);
        std::optional<QString> titled;
        int matches = 0;
        for (const auto& record : records) {
            if (GenericTabDisplayTitle::cleaned(record.title) == title) {
                titled = record.url;
                ++matches;
            }
        }
        if (matches == 1)
            address = titled;
        else if (records.size() == 1)
            address = records.front().url;
        return address.has_value();
    });
    return address;
}

BrowserTabMoveResult AccessibilityTabsService::reopenBrowserTab(const BrowserAccessibilityTabMoveRequest& request) const
{
    using Failure = BrowserTabMoveFailure;
    auto& ax = *m_deps.accessibility;
    const qint32 pid = request.source.ownerPID;
    if (!ax.isProcessTrusted() || pid != request.destinationWindow.ownerPID
        || request.source.windowID == request.destinationWindow.id)
        return BrowserTabMoveResult::failed(Failure::nativeMoveFailed);

    const Element app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, messagingTimeout);
    const QList<Element> windows = elementsAttribute(kWindows, app);
    const auto sourceWindow = matchingBrowserWindow(pid, request.source.windowID, windows);
    const auto destinationWindow = matchingWindow(request.destinationWindow, windows);
    const auto sourceTabs = sourceWindow ? indexedTabs(*sourceWindow, 1) : std::nullopt;
    const auto sourceTab = sourceTabs ? matchingMoveTab(request.source, *sourceTabs) : std::nullopt;
    const auto destinationTabs = destinationWindow ? indexedTabs(*destinationWindow, 1) : std::nullopt;
    // A destination that turns out to be the source window itself (its only window, say) is no move.
    if (!sourceTab || !destinationTabs || *sourceWindow == *destinationWindow)
        return BrowserTabMoveResult::failed(Failure::nativeMoveFailed);

    std::optional<QString> address = request.source.url ? request.source.url : sourceTab->url;
    if (!address || address->isEmpty()) {
        focusAndRaise(*sourceWindow, app);
        ax.performAction(sourceTab->element, kPress);
        const bool selected = waitUntil(sourceSelectedTimeout, [&] {
            return isTrueAttribute(QStringLiteral("AXSelected"), sourceTab->element)
                || isTrueAttribute(QStringLiteral("AXValue"), sourceTab->element);
        });
        if (!selected)
            return BrowserTabMoveResult::failed(Failure::urlUnavailable);
        address = waitForReopenURL(GenericTabDisplayTitle::cleaned(request.source.title), *sourceWindow, pageAddressTimeout);
        if (!address)
            return BrowserTabMoveResult::failed(Failure::urlUnavailable);
    }
    if (!isReopenableAddress(*address))
        return BrowserTabMoveResult::failed(Failure::urlUnavailable);

    focusAndRaise(*destinationWindow, app);
    if (!postCommand(platform::VirtualKey::T, pid))
        return BrowserTabMoveResult::failed(Failure::destinationOpenFailed);
    const int before = static_cast<int>(destinationTabs->size());
    if (!waitForTabCountAbove(before, *destinationWindow))
        return BrowserTabMoveResult::failed(Failure::destinationOpenFailed);
    if (!navigate(*address, pid))
        return BrowserTabMoveResult::failed(Failure::destinationOpenFailed);
    const bool loaded = waitUntil(pageLoadedTimeout, [&] {
        const auto tabs = indexedTabs(*destinationWindow, 1);
        if (!tabs || tabs->size() != before + 1)
            return false;
        for (const auto& tab : *tabs) {
            if (tab.isSelected && sameAddress(tab.url, *address))
                return true;
        }
        const auto records = webpageRecords(*destinationWindow);
        return std::any_of(records.cbegin(), records.cend(), [&](const GenericTabHistoryRecord& r) { return sameAddress(r.url, *address); });
    });
    if (!loaded)
        return BrowserTabMoveResult::failed(Failure::destinationOpenFailed);

    return closeReopenedSource(request, app) ? BrowserTabMoveResult::reopened()
                                             : BrowserTabMoveResult::openedButSourceNotClosed();
}

bool AccessibilityTabsService::closeReopenedSource(const MoveRequest& request, const Element& appElement) const
{
    const qint32 pid = request.source.ownerPID;
    const auto window = matchingBrowserWindow(pid, request.source.windowID, elementsAttribute(kWindows, appElement));
    const auto tabs = window ? indexedTabs(*window, 1) : std::nullopt;
    const auto tab = tabs ? matchingMoveTab(request.source, *tabs) : std::nullopt;
    if (!tab)
        return false;
    auto& ax = *m_deps.accessibility;
    const auto button = closeButton(tab->element);
    if (!button || !ax.performAction(*button, kPress)) {
        focusAndRaise(*window, appElement);
        ax.performAction(tab->element, kPress);
        if (!postCommandW(pid))
            return false;
    }
    if (waitForTabCountBelow(static_cast<int>(tabs->size()), *window))
        return true;
    // The window's only tab took the window along.
    const auto system = currentSystemWindows(pid);
    return std::none_of(system.cbegin(), system.cend(),
                        [&](const SystemWindowIdentity& w) { return w.id == request.source.windowID; });
}

} // namespace quaymark
