#include "Services/TabMoves/BrowserTabMovePresentationReconciler.hpp"

#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QStringList>

#include <algorithm>

namespace quaymark::BrowserTabMovePresentationReconciler {

namespace {

// One tab of the scan: its window (the map's key), its position, the tab.
struct ScannedGenericTab {
    quint32 window = 0;
    int position = 0;
    GenericTabInfo tab;
};

// The one element of the list, none for zero or several.
std::optional<ScannedGenericTab> onlyScannedTab(const QList<ScannedGenericTab>& tabs)
{
    return tabs.size() == 1 ? std::optional<ScannedGenericTab>(tabs.front()) : std::nullopt;
}

bool hasIconData(const GenericTabInfo& tab)
{
    return tab.iconData.has_value();
}

} // namespace

bool isTemporaryTitle(const QString& title)
{
    static const QStringList temporary{QString(), QStringLiteral("未命名"), QStringLiteral("未命名标签页"),
                                       QStringLiteral("untitled"), QStringLiteral("untitled tab")};
    return temporary.contains(title.trimmed().toLower());
}

GenericTabInfo reconcile(const GenericTabInfo& candidate, const GenericTabInfo& source)
{
    const bool temporary = isTemporaryTitle(candidate.title);
    if (!temporary && (!hasIconData(source) || candidate.iconData == source.iconData))
        return candidate;
    GenericTabInfo result = candidate;
    if (temporary) {
        result.title = source.title;
        result.url = source.url;
    }
    if (hasIconData(source) && candidate.iconData != source.iconData)
        result.iconData = source.iconData;
    result.iconIsFallback = false;
    return result;
}

QList<GenericTabInfo> visibleTabs(const GenericWindowTabsInfo& window)
{
    if (!window.tabs.isEmpty())
        return window.tabs;
    if (window.singleTab)
        return {*window.singleTab};
    return {};
}

GenericWindowTabsInfo windowTabs(const GenericWindowTabsInfo& window, const QList<GenericTabInfo>& tabs, const QRectF& frame)
{
    GenericWindowTabsInfo result;
    result.id = window.id;
    result.ownerPID = window.ownerPID;
    result.isPrivate = window.isPrivate;
    QList<GenericTabInfo> rebuilt;
    rebuilt.reserve(tabs.size());
    for (int i = 0; i < tabs.size(); ++i) {
        const GenericTabInfo& given = tabs[i];
        GenericTabInfo tab;
        tab.id = GenericTabInfo::makeID(window.ownerPID, window.id, i, given.title);
        tab.ownerPID = window.ownerPID;
        tab.windowID = window.id;
        tab.windowFrame = frame;
        tab.index = i;
        tab.title = given.title;
        tab.url = given.url;
        tab.bundleIdentifier = given.bundleIdentifier;
        tab.isPrivate = window.isPrivate;
        tab.iconData = given.iconData;
        tab.iconIsFallback = false;
        tab.isSelected = given.isSelected;
        rebuilt.append(std::move(tab));
    }
    if (rebuilt.size() == 1)
        result.singleTab = rebuilt.front();
    else
        result.tabs = std::move(rebuilt);
    return result;
}

std::optional<GenericTabMovePresentationResult> preservingTemporaryDestinationTab(const GenericTabMap& map,
                                                                                  const GenericTabInfo& source,
                                                                                  const WindowInfo& destinationWindow,
                                                                                  int destinationIndex)
{
    const auto destination = map.constFind(destinationWindow.id);
    if (destination == map.cend())
        return std::nullopt;
    QList<GenericTabInfo> tabs = visibleTabs(*destination);
    if (destinationIndex < 0 || destinationIndex >= tabs.size() || !isTemporaryTitle(tabs[destinationIndex].title))
        return std::nullopt;
    tabs[destinationIndex] = reconcile(tabs[destinationIndex], source);
    GenericTabMap result = map;
    result.insert(destinationWindow.id, windowTabs(*destination, tabs, destinationWindow.frame));
    return GenericTabMovePresentationResult{std::move(result), false};
}

std::optional<GenericTabMovePresentationResult> applyingConfirmedMove(const GenericTabMap& map, const GenericTabInfo& source,
                                                                      const WindowInfo& destinationWindow,
                                                                      int destinationIndex)
{
    const QString sourceTitle = GenericTabDisplayTitle::cleaned(source.title);
    const bool anyAddress = !source.url || source.url->isEmpty();
    QList<ScannedGenericTab> byID;
    QList<ScannedGenericTab> byIdentity;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QList<GenericTabInfo> tabs = visibleTabs(it.value());
        for (int position = 0; position < tabs.size(); ++position) {
            const GenericTabInfo& tab = tabs[position];
            const bool sameAddress = anyAddress || tab.url == source.url;
            if (!sameAddress || GenericTabDisplayTitle::cleaned(tab.title) != sourceTitle)
                continue;
            const ScannedGenericTab scanned{it.key(), position, tab};
            byIdentity.append(scanned);
            if (tab.id == source.id)
                byID.append(scanned);
        }
    }
    auto found = onlyScannedTab(byID);
    if (!found)
        found = onlyScannedTab(byIdentity);
    if (!found)
        return preservingTemporaryDestinationTab(map, source, destinationWindow, destinationIndex);

    if (found->window == destinationWindow.id && found->position == destinationIndex) {
        // The scan shows the move: at most the moved record's title and icon still to lend.
        const GenericTabInfo merged = reconcile(found->tab, source);
        if (merged == found->tab)
            return GenericTabMovePresentationResult{map, true};
        const auto destination = map.constFind(destinationWindow.id);
        if (destination == map.cend())
            return GenericTabMovePresentationResult{map, true};
        QList<GenericTabInfo> tabs = visibleTabs(*destination);
        if (destinationIndex >= tabs.size())
            return GenericTabMovePresentationResult{map, true};
        tabs[destinationIndex] = merged;
        GenericTabMap result = map;
        result.insert(destinationWindow.id, windowTabs(*destination, tabs, destinationWindow.frame));
        return GenericTabMovePresentationResult{std::move(result), false};
    }

    // The scan still shows the tab elsewhere: show it moved.
    const auto foundWindow = map.constFind(found->window);
    const auto destination = map.constFind(destinationWindow.id);
    if (foundWindow == map.cend() || destination == map.cend())
        return std::nullopt;
    QList<GenericTabInfo> remaining = visibleTabs(*foundWindow);
    remaining.removeAt(found->position);
    const bool sameWindow = found->window == destinationWindow.id;
    QList<GenericTabInfo> insertion = sameWindow ? remaining : visibleTabs(*destination);
    const qsizetype at = std::clamp<qsizetype>(destinationIndex, 0, insertion.size());
    insertion.insert(at, source);
    GenericTabMap result = map;
    if (!sameWindow)
        result.insert(found->window, windowTabs(*foundWindow, remaining, found->tab.windowFrame));
    result.insert(destinationWindow.id, windowTabs(*destination, insertion, destinationWindow.frame));
    return GenericTabMovePresentationResult{std::move(result), false};
}

} // namespace quaymark::BrowserTabMovePresentationReconciler
