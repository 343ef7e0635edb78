#include "Services/TabMoves/ChromeTabMovePresentationReconciler.hpp"

#include <algorithm>

namespace quaymark::ChromeTabMovePresentationReconciler {

ChromeWindowTabsInfo replacingTabs(const ChromeWindowTabsInfo& window, QList<ChromeTabInfo> tabs)
{
    ChromeWindowTabsInfo result = window;
    for (ChromeTabInfo& tab : tabs) {
        tab.id = window.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
        tab.chromeWindowID = window.chromeWindowID;
    }
    result.tabs = std::move(tabs);
    return result;
}

std::optional<ChromeTabMap> applyingMove(const ChromeTabMap& map, const ChromeTabInfo& source,
                                         const ChromeWindowTabsInfo& destination, int destinationIndex)
{
    if (map.isEmpty())
        return std::nullopt;

    std::optional<QString> sourceKey;
    qsizetype sourcePosition = -1;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto& tabs = it.value().tabs;
        const auto hit = std::find_if(tabs.cbegin(), tabs.cend(),
                                      [&](const ChromeTabInfo& tab) { return tab.chromeTabID == source.chromeTabID; });
        if (hit == tabs.cend())
            continue;
        if (sourceKey)
            return std::nullopt; // the same tab in two windows: nothing reliable to show
        sourceKey = it.key();
        sourcePosition = hit - tabs.cbegin();
    }
    if (!sourceKey)
        return std::nullopt;
    const auto sourceWindow = map.constFind(*sourceKey);
    const auto destinationWindow = map.constFind(destination.chromeWindowID);
    if (destinationWindow == map.cend())
        return std::nullopt;

    QList<ChromeTabInfo> remaining = sourceWindow->tabs;
    ChromeTabInfo moved = remaining.takeAt(sourcePosition);
    if (!destinationWindow->tabs.isEmpty())
        moved.isIncognito = destinationWindow->tabs.first().isIncognito;

    const bool sameWindow = sourceWindow->chromeWindowID == destinationWindow->chromeWindowID;
    QList<ChromeTabInfo> target = sameWindow ? remaining : destinationWindow->tabs;
    const qsizetype at = std::clamp<qsizetype>(destinationIndex, 0, target.size());
    target.insert(at, moved);

    ChromeTabMap result = map;
    if (!sameWindow) {
        if (remaining.isEmpty())
            result.remove(sourceWindow->chromeWindowID);
        else
            result.insert(sourceWindow->chromeWindowID, replacingTabs(*sourceWindow, remaining));
    }
    result.insert(destinationWindow->chromeWindowID, replacingTabs(*destinationWindow, std::move(target)));
    return result;
}

} // namespace quaymark::ChromeTabMovePresentationReconciler
