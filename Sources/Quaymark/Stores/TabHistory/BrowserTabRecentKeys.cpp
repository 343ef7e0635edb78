#include "Stores/TabHistory/BrowserTabRecentKeys.hpp"

#include "Services/TabHistory/BrowserTabRecentStore.hpp"

namespace quaymark::BrowserTabRecentKeys {

QString key(const QString& bundleIdentifier, const QString& url, bool isPrivate)
{
    return bundleIdentifier + (isPrivate ? BrowserTabRecentStore::privateMarker : QStringLiteral("|")) + url;
}

std::optional<QString> key(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& url, bool isPrivate)
{
    return BrowserTabRecentStore::key(bundleIdentifier, url, isPrivate);
}

QString stableID(const GenericTabInfo& tab, qsizetype tabsInWindow)
{
    if (tab.id.startsWith(QStringLiteral("dia:")))
        return tab.id;
    // The tab's element follows it through moves and closes of others; a place does not.
    if (!tab.element.isEmpty())
        return QStringLiteral("ax:%1:").arg(tab.ownerPID) + tab.lastingID();
    return QStringLiteral("ax:%1:%2:%3:%4").arg(tab.ownerPID).arg(tab.windowID).arg(tabsInWindow).arg(tab.index);
}

QHash<QString, QString> byStableID(const ChromeTabs& chrome, const GenericTabs& generic)
{
    QHash<QString, QString> keys;
    for (const ChromeWindowTabsInfo& window : chrome) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.url.isEmpty())
                keys.remove(tab.id);
            else
                keys.insert(tab.id, key(chromeBundleIdentifier, tab.url, tab.isIncognito));
        }
    }
    for (const GenericWindowTabsInfo& window : generic) {
        QList<GenericTabInfo> tabs = window.tabs;
        if (window.singleTab)
            tabs.append(*window.singleTab);
        for (const GenericTabInfo& tab : std::as_const(tabs)) {
            const QString id = stableID(tab, window.tabs.size());
            if (tab.bundleIdentifier && tab.url && !tab.url->isEmpty())
                keys.insert(id, key(*tab.bundleIdentifier, *tab.url, tab.isPrivate || window.isPrivate));
            else
                keys.remove(id);
        }
    }
    return keys;
}

QSet<QString> audible(const ChromeTabs& chrome, const GenericTabs& generic, const QSet<QString>& audibleGenericTabIDs)
{
    QSet<QString> keys;
    for (const ChromeWindowTabsInfo& window : chrome) {
        for (const ChromeTabInfo& tab : window.tabs) {
            if (tab.audioState == ChromeTabAudioState::audible && !tab.url.isEmpty())
                keys.insert(key(chromeBundleIdentifier, tab.url, tab.isIncognito));
        }
    }
    if (audibleGenericTabIDs.isEmpty())
        return keys;
    for (const GenericWindowTabsInfo& window : generic) {
        for (const GenericTabInfo& tab : window.tabs) {
            if (audibleGenericTabIDs.contains(tab.id) && tab.bundleIdentifier && tab.url && !tab.url->isEmpty())
                keys.insert(key(*tab.bundleIdentifier, *tab.url, tab.isPrivate || window.isPrivate));
        }
    }
    return keys;
}

QSet<QString> closedChromeTabIDs(const ChromeTabs& previous, const ChromeTabs& current)
{
    QSet<QString> now;
    for (const ChromeWindowTabsInfo& window : current)
        for (const ChromeTabInfo& tab : window.tabs)
            now.insert(tab.chromeTabID);
    QSet<QString> closed;
    for (const ChromeWindowTabsInfo& window : previous)
        for (const ChromeTabInfo& tab : window.tabs)
            if (!now.contains(tab.chromeTabID))
                closed.insert(tab.chromeTabID);
    return closed;
}

} // namespace quaymark::BrowserTabRecentKeys
