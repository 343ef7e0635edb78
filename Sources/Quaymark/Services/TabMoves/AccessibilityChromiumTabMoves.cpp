// Moving tabs between windows of Chromium browsers: the tab's context menu first, a tear-off drag
// when the menu has no single entry for the destination window, then a corrective drag when the
// tab did not land at the requested index.

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/MouseEvents.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QScopeGuard>
#include <QSet>

namespace quaymark {

using platform::MouseEventType;

namespace {

using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kChildren;
using quaymark::platform::ax::kPress;
constexpr quint16 keyEscape = 53;
constexpr int menuSearchElements = 800;
constexpr int menuSearchDepth = 12;
constexpr Duration rightClickSettle = Duration(25);
constexpr Duration rightClickHold = Duration(35);
constexpr Duration afterMenuEscape = Duration(80);
constexpr Duration focusTimeout = Duration(800);
constexpr Duration menuEntryTimeout = Duration(1200);
constexpr Duration tearOffArrivalTimeout = Duration(1200);
constexpr Duration crossWindowMoveTimeout = Duration(1800);
constexpr Duration stableTabsTimeout = Duration(500);
constexpr Duration correctionTimeout = Duration(1200);

using IndexedTab = AccessibilityTabsService::IndexedTab;

// The tab that stands for the source: same cleaned title and, when both have one, the same address.
bool isSourceTab(const IndexedTab& tab, const BrowserAccessibilityTabLocator& source)
{
    if (GenericTabDisplayTitle::cleaned(tab.title) != GenericTabDisplayTitle::cleaned(source.title))
        return false;
    return !(source.url && tab.url) || *source.url == *tab.url;
}

qsizetype countOf(const QList<IndexedTab>& tabs, const BrowserAccessibilityTabLocator& source)
{
    return std::count_if(tabs.cbegin(), tabs.cend(), [&](const IndexedTab& tab) { return isSourceTab(tab, source); });
}

} // namespace

const QStringList& AccessibilityTabsService::moveTabMenuTitles()
{
    static const QStringList titles{
        QStringLiteral("将标签页移至另一个窗口"), QStringLiteral("将标签页移动到另一个窗口"), QStringLiteral("将标签页移到"),
        QStringLiteral("將分頁移至另一個視窗"),   QStringLiteral("將分頁移到其他視窗"),       QStringLiteral("Move tab to another window"),
        QStringLiteral("Move Tab to Another Window"), QStringLiteral("Move tab to")};
    return titles;
}

bool AccessibilityTabsService::menuTitle(const QString& menuTitle, const QString& matchesWindowTitle)
{
    const QString m = GenericTabDisplayTitle::cleaned(menuTitle).trimmed();
    const QString w = GenericTabDisplayTitle::cleaned(matchesWindowTitle).trimmed();
    if (m.isEmpty() || w.isEmpty())
        return false;
    if (m == w || m.startsWith(w + QLatin1Char(' ')))
        return true;
    const QChar ellipsis(0x2026);
    QString unified = m;
    unified.replace(QStringLiteral("..."), QString(ellipsis));
    QString head = unified.section(ellipsis, 0, 0);
    if (head.isEmpty())
        head = m;
    return head.size() >= 8 && w.startsWith(head);
}

std::optional<IndexedTab> AccessibilityTabsService::matchingTabIdentity(const IndexedTab& tab, const QList<IndexedTab>& tabs)
{
    const auto only = [&](auto predicate) -> std::optional<IndexedTab> {
        std::optional<IndexedTab> found;
        for (const auto& candidate : tabs) {
            if (!predicate(candidate))
                continue;
            if (found)
                return std::nullopt;
            found = candidate;
        }
        return found;
    };
    if (const auto same = only([&](const IndexedTab& c) { return c.element == tab.element; }))
        return same;
    if (tab.url) {
        if (const auto same = only([&](const IndexedTab& c) { return c.url == tab.url && c.title == tab.title; }))
            return same;
    }
    return only([&](const IndexedTab& c) { return c.title == tab.title; });
}

// --- the context menu ------------------------------------------------------------------------------

bool AccessibilityTabsService::openContextMenu(const Element& tab, const QRectF& frame) const
{
    if (m_deps.accessibility->performAction(tab, QStringLiteral("AXShowMenu")))
        return true;
    auto* mouse = m_deps.mouseEvents.get();
    if (!mouse || !mouse->hasEventSource())
        return false;
    const QPointF point = frame.center();
    mouse->warpPointer(point);
    pause(rightClickSettle);
    const auto down = mouse->makeEvent(MouseEventType::RightDown, point);
    const auto up = mouse->makeEvent(MouseEventType::RightUp, point);
    if (!down || !up)
        return false;
    mouse->post(*down);
    pause(rightClickHold);
    mouse->post(*up);
    return true;
}

QList<std::pair<QString, AccessibilityTabsService::Element>> AccessibilityTabsService::contextMenuItems(const Element& element) const
{
    auto& ax = *m_deps.accessibility;
    QList<std::pair<QString, Element>> items;
    std::vector<std::pair<Element, int>> stack;
    for (const Element& child : elementsAttribute(kChildren, element))
        stack.emplace_back(child, 0);
    QSet<Element> visited;
    while (!stack.empty()) {
        const auto [current, depth] = stack.back();
        stack.pop_back();
        if (visited.size() >= menuSearchElements || depth > menuSearchDepth)
            break;
        if (visited.contains(current))
            continue;
        visited.insert(current);
        ax.setMessagingTimeout(current, messagingTimeout);
        const auto role = stringAttribute(QStringLiteral("AXRole"), current);
        if (role == QLatin1String("AXMenuItem")) {
            const auto title = stringAttribute(QStringLiteral("AXTitle"), current);
            if (title && !title->isEmpty())
                items.append({*title, current});
        }
        if (role == QLatin1String("AXWebArea"))
            continue;
        const auto children = elementsAttribute(kChildren, current);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return items;
}

std::optional<AccessibilityTabsService::Element>
AccessibilityTabsService::uniqueTargetWindowMenuItem(const Element& appElement, const WindowInfo& destinationWindow,
                                                     const QList<IndexedTab>& destinationTabs) const
{
    const auto selected = std::find_if(destinationTabs.cbegin(), destinationTabs.cend(),
                                       [](const IndexedTab& tab) { return tab.isSelected; });
    const QString expected = selected != destinationTabs.cend() ? selected->title : destinationWindow.title;
    std::optional<Element> entry;
    waitUntil(menuEntryTimeout, [&] {
        auto items = contextMenuItems(appElement);
        QList<Element> moveItems;
        for (const auto& [title, element] : items) {
            if (moveTabMenuTitles().contains(title))
                moveItems.append(element);
        }
        if (moveItems.size() == 1)
            items = contextMenuItems(moveItems.front());
        QList<Element> matches;
        for (const auto& [title, element] : items) {
            if (menuTitle(title, expected))
                matches.append(element);
        }
        if (matches.size() != 1)
            return false;
        entry = matches.front();
        return true;
    });
    return entry;
}

// --- waiting for the move --------------------------------------------------------------------------

std::optional<QList<IndexedTab>> AccessibilityTabsService::tabsAfterCrossWindowMove(const MoveRequest& request,
                                                                                    const Element& appElement,
                                                                                    int oldSourceCount,
                                                                                    int oldDestinationCount) const
{
    const auto windows = elementsAttribute(kWindows, appElement);
    const auto destination = matchingWindow(request.destinationWindow, windows);
    const auto destinationTabs = destination ? indexedTabs(*destination, 1) : std::nullopt;
    if (!destinationTabs || destinationTabs->size() != oldDestinationCount + 1)
        return std::nullopt;
    const auto source = matchingBrowserWindow(request.source.ownerPID, request.source.windowID, windows);
    const auto sourceTabs = source ? indexedTabs(*source, 1) : std::nullopt;
    if (sourceTabs ? sourceTabs->size() != oldSourceCount - 1 : oldSourceCount != 1)
        return std::nullopt;
    return destinationTabs;
}

std::optional<QList<IndexedTab>> AccessibilityTabsService::waitForCrossWindowMove(const MoveRequest& request,
                                                                                  const Element& appElement,
                                                                                  int oldSourceCount,
                                                                                  int oldDestinationCount) const
{
    std::optional<QList<IndexedTab>> arrived;
    waitUntil(crossWindowMoveTimeout, [&] {
        auto destinationTabs = tabsAfterCrossWindowMove(request, appElement, oldSourceCount, oldDestinationCount);
        if (!destinationTabs || countOf(*destinationTabs, request.source) != 1)
            return false;
        arrived = std::move(destinationTabs);
        return true;
    });
    return arrived;
}

// --- the route -------------------------------------------------------------------------------------

bool AccessibilityTabsService::moveChromiumTabBetweenWindows(const MoveRequest& request, const Element& appElement,
                                                             const Element& sourceWindow, const Element& destinationWindow,
                                                             const IndexedTab& sourceTab, const QList<IndexedTab>& sourceTabs,
                                                             const QList<IndexedTab>& destinationTabs) const
{
    const auto sourceFrame = elementFrame(sourceTab.element);
    if (!sourceFrame)
        return false;
    auto* mouse = m_deps.mouseEvents.get();
    const auto pointer = mouse ? mouse->pointerLocation() : std::nullopt;
    const auto restorePointer = qScopeGuard([&] {
        if (pointer)
            mouse->warpPointer(*pointer);
    });
    const qint32 pid = request.source.ownerPID;

    focusAndRaise(sourceWindow, appElement);
    if (!waitForDragFocus(appElement, sourceWindow))
        return false;
    if (!openContextMenu(sourceTab.element, *sourceFrame))
        return false;

    const int oldSourceCount = static_cast<int>(sourceTabs.size());
    const int oldDestinationCount = static_cast<int>(destinationTabs.size());
    std::optional<QList<IndexedTab>> arrived;
    if (const auto entry = uniqueTargetWindowMenuItem(appElement, request.destinationWindow, destinationTabs)) {
        if (m_deps.accessibility->performAction(*entry, kPress))
            arrived = waitForCrossWindowMove(request, appElement, oldSourceCount, oldDestinationCount);
        if (!arrived) {
            postShortcut(keyEscape, 0, pid);
            return false;
        }
    } else {
        postShortcut(keyEscape, 0, pid);
        pause(afterMenuEscape);
        if (!tearOffAndWait(request, appElement, sourceWindow, destinationWindow, sourceTab, sourceTabs, destinationTabs))
            return false;
        arrived = waitForCrossWindowMove(request, appElement, oldSourceCount, oldDestinationCount);
        if (!arrived)
            return false;
    }

    QList<IndexedTab> settled = *arrived;
    if (const auto stable = waitForStableIndexedTabs(destinationWindow, static_cast<int>(settled.size()), stableTabsTimeout))
        settled = *stable;
    const auto moved = std::find_if(settled.cbegin(), settled.cend(), [&](const IndexedTab& tab) { return isSourceTab(tab, request.source); });
    if (countOf(settled, request.source) != 1)
        return false;
    if (moved - settled.cbegin() == request.destinationIndex)
        return true;
    return correctMovedTabPosition(request, appElement, destinationWindow, settled, destinationTabs);
}

bool AccessibilityTabsService::tearOffAndWait(const MoveRequest& request, const Element& appElement,
                                              const Element& sourceWindow, const Element& destinationWindow,
                                              const IndexedTab& sourceTab, const QList<IndexedTab>& sourceTabs,
                                              const QList<IndexedTab>& destinationTabs) const
{
    const auto sourceFrame = elementFrame(sourceTab.element);
    const auto target = moveTarget(request.target, request.position, destinationTabs);
    const auto targetFrame = target ? elementFrame(target->element) : std::nullopt;
    if (!sourceFrame || !targetFrame)
        return false;
    const auto sourceOrientation = tabStripOrientation(sourceTabs, sourceWindow);
    const auto destinationOrientation = tabStripOrientation(destinationTabs, destinationWindow);
    const QPointF drop = BrowserTabDragGeometry::destinationPoint(*targetFrame, request.position, destinationOrientation);
    if (!performBrowserTabDrag(*sourceFrame, drop, appElement, sourceWindow, destinationWindow, true, sourceOrientation,
                               request.destinationWindow.bundleIdentifier))
        return false;
    if (request.verification != BrowserAccessibilityTabMoveVerification::accessibility)
        return true;
    const int oldSource = static_cast<int>(sourceTabs.size());
    const int oldDestination = static_cast<int>(destinationTabs.size());
    return waitUntil(tearOffArrivalTimeout, [&] {
        return tabsAfterCrossWindowMove(request, appElement, oldSource, oldDestination).has_value();
    });
}

bool AccessibilityTabsService::correctMovedTabPosition(const MoveRequest& request, const Element& appElement,
                                                       const Element& destinationWindow, const QList<IndexedTab>& settled,
                                                       const QList<IndexedTab>& destinationTabsBefore) const
{
    const auto movedTab = std::find_if(settled.cbegin(), settled.cend(), [&](const IndexedTab& tab) { return isSourceTab(tab, request.source); });
    BrowserTabDropPosition position = request.position;
    std::optional<IndexedTab> target;
    if (position == BrowserTabDropPosition::end) {
        if (destinationTabsBefore.isEmpty())
            return false;
        target = matchingTabIdentity(destinationTabsBefore.back(), settled);
        position = BrowserTabDropPosition::after;
    } else if (request.target) {
        target = matchingMoveTab(*request.target, settled);
    }
    if (!target || target->element == movedTab->element)
        return false;
    const auto movedFrame = elementFrame(movedTab->element);
    const auto targetFrame = elementFrame(target->element);
    if (!movedFrame || !targetFrame)
        return false;
    const auto orientation = tabStripOrientation(settled, destinationWindow);
    const QPointF drop = BrowserTabDragGeometry::destinationPoint(*targetFrame, position, orientation);
    if (!performBrowserTabDrag(*movedFrame, drop, appElement, destinationWindow, destinationWindow, false, orientation,
                               request.destinationWindow.bundleIdentifier))
        return false;
    if (request.verification == BrowserAccessibilityTabMoveVerification::caller)
        return true;
    const int wanted = request.destinationIndex;
    return waitUntil(correctionTimeout, [&] {
        const auto tabs = indexedTabs(destinationWindow, 1);
        return tabs && wanted >= 0 && wanted < tabs->size() && isSourceTab((*tabs)[wanted], request.source);
    });
}

} // namespace quaymark
