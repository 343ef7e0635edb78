// Tab moves: finding the windows and the tab, the drop target, the strip's orientation and the
// simulated drag of a tab button.

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Foundation/Sleeper.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/MouseEvents.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QScopeGuard>

#include <cmath>

namespace quaymark {

using platform::MouseEventType;

namespace {

using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kPosition;
using quaymark::platform::ax::kSize;
using quaymark::platform::ax::kFrontmost;
using quaymark::platform::ax::kMinimized;

// The drag: points and pauses.
constexpr int dropSteps = 18;
constexpr int tearOffSteps = 12;
constexpr double tearOffDistance = 56;
constexpr Duration stepPause = Duration(16);
constexpr Duration afterMovePause = Duration(60);
constexpr Duration afterDownPause = Duration(120);
constexpr Duration afterTearOffPause = Duration(160);
constexpr Duration afterDestinationFocusPause = Duration(80);
constexpr Duration beforeUpAcrossWindows = Duration(160);
constexpr Duration beforeUpInsideWindow = Duration(80);
constexpr Duration beforePointerRestore = Duration(25);
constexpr Duration dragFocusTimeout = Duration(800);
constexpr Duration sameWindowConfirmation = Duration(1400);
// A single tab this far below its window's top edge sits in a side bar.
constexpr double sidebarTabOffset = 60;
constexpr double framesMatchWithin = 4;

bool framesMatch(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) <= framesMatchWithin && std::abs(a.y() - b.y()) <= framesMatchWithin
        && std::abs(a.width() - b.width()) <= framesMatchWithin && std::abs(a.height() - b.height()) <= framesMatchWithin;
}

template <typename Predicate>
std::optional<AccessibilityTabsService::IndexedTab> onlyOne(const QList<AccessibilityTabsService::IndexedTab>& tabs,
                                                            Predicate predicate)
{
    std::optional<AccessibilityTabsService::IndexedTab> found;
    for (const auto& tab : tabs) {
        if (!predicate(tab))
            continue;
        if (found)
            return std::nullopt;
        found = tab;
    }
    return found;
}

} // namespace

// --- time and small readers ------------------------------------------------------------------------

void AccessibilityTabsService::pause(Duration duration) const
{
    sleeper().sleep(duration);
}

std::optional<QRectF> AccessibilityTabsService::elementFrame(const Element& element) const
{
    const auto position = pointAttribute(kPosition, element);
    if (!position)
        return std::nullopt;
    const auto size = sizeAttribute(kSize, element);
    if (!size)
        return std::nullopt;
    return QRectF(*position, *size);
}

bool AccessibilityTabsService::isTrueAttribute(const QString& name, const Element& element) const
{
    return numberAttribute(name, element).value_or(0) != 0;
}

// --- lookups ---------------------------------------------------------------------------------------

std::optional<AccessibilityTabsService::Element> AccessibilityTabsService::matchingWindow(const WindowInfo& window,
                                                                                         const QList<Element>& windows) const
{
    auto& ax = *m_deps.accessibility;
    for (const Element& candidate : windows) {
        if (AccessibilityWindowIDResolver::id(ax, candidate) == window.id)
            return candidate;
    }
    const auto only = [](const QList<Element>& found) -> std::optional<Element> {
        return found.size() == 1 ? std::optional(found.front()) : std::nullopt;
    };
    if (!window.title.isEmpty()) {
        QList<Element> byTitle;
        for (const Element& candidate : windows) {
            const auto title = stringAttribute(QStringLiteral("AXTitle"), candidate);
            if (title && title->startsWith(window.title))
                byTitle.append(candidate);
        }
        if (const auto found = only(byTitle))
            return found;
    }
    QList<Element> byFrame;
    for (const Element& candidate : windows) {
        const auto frame = elementFrame(candidate);
        if (frame && framesMatch(*frame, window.frame))
            byFrame.append(candidate);
    }
    if (const auto found = only(byFrame))
        return found;
    return only(windows);
}

std::optional<AccessibilityTabsService::IndexedTab>
AccessibilityTabsService::matchingMoveTab(const BrowserAccessibilityTabLocator& locator, const QList<IndexedTab>& tabs)
{
    const QString title = GenericTabDisplayTitle::cleaned(locator.title);
    QList<IndexedTab> byTitle;
    for (const auto& tab : tabs) {
        if (GenericTabDisplayTitle::cleaned(tab.title) == title)
            byTitle.append(tab);
    }
    if (locator.url) {
        if (const auto found = onlyOne(byTitle, [&](const IndexedTab& tab) { return tab.url == locator.url; }))
            return found;
    }
    if (byTitle.size() == 1)
        return byTitle.front();
    return std::nullopt;
}

std::optional<AccessibilityTabsService::IndexedTab>
AccessibilityTabsService::moveTarget(const std::optional<BrowserAccessibilityTabLocator>& locator,
                                     BrowserTabDropPosition position, const QList<IndexedTab>& tabs)
{
    if (position == BrowserTabDropPosition::end)
        return tabs.isEmpty() ? std::nullopt : std::optional(tabs.back());
    if (!locator)
        return std::nullopt;
    return matchingMoveTab(*locator, tabs);
}

BrowserTabStripOrientation AccessibilityTabsService::tabStripOrientation(const QList<IndexedTab>& tabs,
                                                                         const Element& window) const
{
    QList<QRectF> frames;
    for (const auto& tab : tabs) {
        if (const auto frame = elementFrame(tab.element))
            frames.append(*frame);
        if (frames.size() == 2)
            break;
    }
    if (frames.size() >= 2) {
        const QPointF distance = frames[1].center() - frames[0].center();
        return std::abs(distance.x()) < std::abs(distance.y()) ? BrowserTabStripOrientation::vertical
                                                               : BrowserTabStripOrientation::horizontal;
    }
    if (frames.size() == 1) {
        const auto windowFrame = elementFrame(window);
        if (windowFrame && frames[0].center().y() - windowFrame->top() > sidebarTabOffset)
            return BrowserTabStripOrientation::vertical;
    }
    return BrowserTabStripOrientation::horizontal;
}

// --- the move --------------------------------------------------------------------------------------

bool AccessibilityTabsService::moveBrowserTab(const BrowserAccessibilityTabMoveRequest& request) const
{
    return attemptBrowserTabMove(request) == BrowserTabMoveAttempt::moved;
}

BrowserTabMoveAttempt AccessibilityTabsService::attemptBrowserTabMove(const BrowserAccessibilityTabMoveRequest& request) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return BrowserTabMoveAttempt::notMoved;
    const qint32 pid = request.source.ownerPID;
    if (pid != request.destinationWindow.ownerPID)
        return BrowserTabMoveAttempt::notMoved;
    const Element app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, messagingTimeout);
    const QList<Element> windows = elementsAttribute(kWindows, app);

    const auto sourceWindow = matchingBrowserWindow(pid, request.source.windowID, windows);
    const auto destinationWindow = matchingWindow(request.destinationWindow, windows);
    if (!sourceWindow || !destinationWindow)
        return BrowserTabMoveAttempt::notMoved;
    const auto sourceTabs = indexedTabs(*sourceWindow, 1);
    if (!sourceTabs)
        return BrowserTabMoveAttempt::notMoved;
    const auto sourceTab = matchingMoveTab(request.source, *sourceTabs);
    if (!sourceTab)
        return BrowserTabMoveAttempt::notMoved;
    const bool sameWindow = *sourceWindow == *destinationWindow;

    if (request.capability == BrowserTabMoveCapability::safari) {
        const SafariTabMoveOutcome scripted =
            m_deps.safariTabMover ? m_deps.safariTabMover->move(request) : SafariTabMoveOutcome::declined;
        if (scripted == SafariTabMoveOutcome::moved)
            return BrowserTabMoveAttempt::moved;
        // Once the script may have moved the tab, a drag would move the tab now at the old place.
        if (scripted == SafariTabMoveOutcome::unverified)
            return BrowserTabMoveAttempt::actedUnverified;
        if (!sameWindow)
            return BrowserTabMoveAttempt::notMoved;
    }

    const auto destinationTabs = indexedTabs(*destinationWindow, 1);
    if (!destinationTabs)
        return BrowserTabMoveAttempt::notMoved;
    const auto target = moveTarget(request.target, request.position, *destinationTabs);
    if (!target || target->element == sourceTab->element)
        return BrowserTabMoveAttempt::notMoved;
    const auto sourceFrame = elementFrame(sourceTab->element);
    const auto targetFrame = elementFrame(target->element);
    if (!sourceFrame || !targetFrame)
        return BrowserTabMoveAttempt::notMoved;

    if (!sameWindow) {
        if (request.capability != BrowserTabMoveCapability::chromium)
            return BrowserTabMoveAttempt::notMoved;
        return moveChromiumTabBetweenWindows(request, app, *sourceWindow, *destinationWindow, *sourceTab, *sourceTabs,
                                             *destinationTabs)
            ? BrowserTabMoveAttempt::moved
            : BrowserTabMoveAttempt::notMoved;
    }

    const auto sourceOrientation = tabStripOrientation(*sourceTabs, *sourceWindow);
    const auto destinationOrientation = tabStripOrientation(*destinationTabs, *destinationWindow);
    const QPointF drop = BrowserTabDragGeometry::destinationPoint(*targetFrame, request.position, destinationOrientation);
    if (!performBrowserTabDrag(*sourceFrame, drop, app, *sourceWindow, *destinationWindow, false, sourceOrientation,
                               request.destinationWindow.bundleIdentifier))
        return BrowserTabMoveAttempt::notMoved;
    if (request.verification == BrowserAccessibilityTabMoveVerification::caller)
        return BrowserTabMoveAttempt::moved;

    const QString sourceTitle = GenericTabDisplayTitle::cleaned(request.source.title);
    const int wanted = request.destinationIndex;
    const bool confirmed = waitUntil(sameWindowConfirmation, [&] {
        const auto window = matchingBrowserWindow(pid, request.source.windowID, elementsAttribute(kWindows, app));
        const auto tabs = window ? indexedTabs(*window, 1) : std::nullopt;
        if (!tabs || wanted < 0 || wanted >= tabs->size())
            return false;
        const IndexedTab& landed = (*tabs)[wanted];
        if (landed.element == sourceTab->element)
            return true;
        if (request.source.url && landed.url && *request.source.url == *landed.url)
            return true;
        const auto titled = onlyOne(*tabs, [&](const IndexedTab& tab) {
            return GenericTabDisplayTitle::cleaned(tab.title) == sourceTitle;
        });
        return titled && titled->element == landed.element;
    });
    return confirmed ? BrowserTabMoveAttempt::moved : BrowserTabMoveAttempt::notMoved;
}

// --- the drag --------------------------------------------------------------------------------------

bool AccessibilityTabsService::waitForDragFocus(const Element& appElement, const Element& window) const
{
    return waitUntil(dragFocusTimeout, [&] {
        if (!isTrueAttribute(kFrontmost, appElement))
            return false;
        return isTrueAttribute(QStringLiteral("AXMain"), window) || isTrueAttribute(QStringLiteral("AXFocused"), window);
    });
}

bool AccessibilityTabsService::performBrowserTabDrag(const QRectF& sourceFrame, const QPointF& dropPoint,
                                                     const Element& appElement, const Element& sourceWindow,
                                                     const Element& destinationWindow, bool crossesWindows,
                                                     BrowserTabStripOrientation sourceOrientation,
                                                     const std::optional<QString>& bundleIdentifier) const
{
    Q_UNUSED(bundleIdentifier)
    auto* mouse = m_deps.mouseEvents.get();
    if (sourceFrame.width() <= 1 || sourceFrame.height() <= 1 || !mouse || !mouse->hasEventSource())
        return false;
    QPointF start = sourceFrame.center();
    const auto pointer = mouse->pointerLocation();

    auto& ax = *m_deps.accessibility;
    ax.setAttribute(destinationWindow, kMinimized, false);
    ax.setAttribute(sourceWindow, kMinimized, false);
    ax.setAttribute(appElement, kFrontmost, true);
    focusAndRaise(sourceWindow, appElement);
    if (!waitForDragFocus(appElement, sourceWindow))
        return false;

    // From the first warp on, the pointer goes back where it was, whatever happens.
    auto restorePointer = qScopeGuard([&] {
        if (pointer) {
            pause(beforePointerRestore);
            mouse->warpPointer(*pointer);
        }
    });
    mouse->warpPointer(start);
    if (const auto moved = mouse->makeEvent(MouseEventType::Moved, start))
        mouse->post(*moved);
    pause(afterMovePause);

    // Both button events exist before the button goes down, so it is never left pressed.
    const auto down = mouse->makeEvent(MouseEventType::LeftDown, start);
    const auto up = mouse->makeEvent(MouseEventType::LeftUp, dropPoint);
    if (!down || !up)
        return false;
    mouse->post(*down);
    pause(afterDownPause);

    const auto dragAlong = [&](const QPointF& from, const QPointF& to, int steps) {
        for (const QPointF& point : BrowserTabDragGeometry::dragPoints(from, to, steps)) {
            if (const auto dragged = mouse->makeEvent(MouseEventType::LeftDragged, point))
                mouse->post(*dragged);
            pause(stepPause);
        }
    };
    if (crossesWindows) {
        QPointF tearOff;
        if (sourceOrientation == BrowserTabStripOrientation::vertical) {
            const auto windowFrame = elementFrame(sourceWindow);
            if (windowFrame && start.x() >= windowFrame->center().x())
                tearOff = QPointF(sourceFrame.left() - tearOffDistance, start.y());
            else
                tearOff = QPointF(sourceFrame.right() + tearOffDistance, start.y());
        } else {
            tearOff = QPointF(start.x(), sourceFrame.bottom() + tearOffDistance);
        }
        dragAlong(start, tearOff, tearOffSteps);
        pause(afterTearOffPause);
        focusAndRaise(destinationWindow, appElement);
        pause(afterDestinationFocusPause);
        start = tearOff;
    }
    dragAlong(start, dropPoint, dropSteps);
    pause(crossesWindows ? beforeUpAcrossWindows : beforeUpInsideWindow);
    mouse->post(*up);
    return true;
}

} // namespace quaymark
