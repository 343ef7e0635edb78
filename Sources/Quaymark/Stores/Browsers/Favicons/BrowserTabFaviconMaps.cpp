#include "Stores/Browsers/Favicons/BrowserTabFaviconMaps.hpp"

namespace quaymark::BrowserTabFaviconMaps {

namespace {

const QString faviconMapsDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");

// Fills one generic tab from the known icons; true when it changed.
bool faviconMapsFillGenericTab(GenericTabInfo& tab, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                               bool replacesExisting)
{
    if (!replacesExisting && !tab.iconIsFallback && tab.iconData)
        return false;
    const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
    if (!key)
        return false;
    const auto found = dataByKey.constFind(*key);
    if (found == dataByKey.constEnd())
        return false;
    if (tab.iconData == *found && !tab.iconIsFallback)
        return false;
    tab.iconData = *found;
    tab.iconIsFallback = false;
    return true;
}

bool faviconMapsFillGenericWindow(GenericWindowTabsInfo& window, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                                  bool replacesExisting)
{
    bool changed = false;
    for (GenericTabInfo& tab : window.tabs)
        changed = faviconMapsFillGenericTab(tab, dataByKey, replacesExisting) || changed;
    if (window.singleTab)
        changed = faviconMapsFillGenericTab(*window.singleTab, dataByKey, replacesExisting) || changed;
    return changed;
}

bool faviconMapsFillChromeWindow(ChromeWindowTabsInfo& window, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                                 bool replacesExisting)
{
    bool changed = false;
    for (ChromeTabInfo& tab : window.tabs) {
        if (!replacesExisting && tab.faviconData)
            continue;
        const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
        if (!key)
            continue;
        const auto found = dataByKey.constFind(*key);
        if (found == dataByKey.constEnd() || tab.faviconData == *found)
            continue;
        tab.faviconData = *found;
        changed = true;
    }
    return changed;
}

} // namespace

QList<GenericTabInfo> allGenericTabs(const GenericWindowTabsInfo& window)
{
    QList<GenericTabInfo> tabs = window.tabs;
    if (window.singleTab)
        tabs.append(*window.singleTab);
    return tabs;
}

BrowserFaviconObservations chromeObservations(const QHash<QString, ChromeWindowTabsInfo>& tabsByWindowID,
                                              const QSet<QString>& loadingTabIDs)
{
    BrowserFaviconObservations observations;
    for (const ChromeWindowTabsInfo& window : tabsByWindowID) {
        for (const ChromeTabInfo& tab : window.tabs) {
            std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
            if (!key)
                continue;
            const QString runtimeID = tab.chromeWindowID + QLatin1Char('|') + tab.chromeTabID;
            observations.insert(runtimeID, BrowserFaviconObservation{runtimeID, std::move(*key), loadingTabIDs.contains(tab.id)});
        }
    }
    return observations;
}

BrowserFaviconObservations genericObservations(const QHash<quint32, GenericWindowTabsInfo>& tabsByWindowID,
                                               const QSet<QString>& diaLoadingTabIDs)
{
    BrowserFaviconObservations observations;
    for (const GenericWindowTabsInfo& window : tabsByWindowID) {
        for (const GenericTabInfo& tab : allGenericTabs(window)) {
            std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
            if (!key)
                continue;
            const QString runtimeID = QString::number(tab.windowID) + QLatin1Char('|') + tab.id;
            std::optional<bool> isLoading;
            if (tab.bundleIdentifier && tab.bundleIdentifier->compare(faviconMapsDiaBundleIdentifier, Qt::CaseInsensitive) == 0)
                isLoading = diaLoadingTabIDs.contains(tab.id);
            observations.insert(runtimeID, BrowserFaviconObservation{runtimeID, std::move(*key), isLoading});
        }
    }
    return observations;
}

bool applyToChromeTabs(QHash<QString, ChromeWindowTabsInfo>& tabs, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                       bool replacesExisting)
{
    if (dataByKey.isEmpty())
        return false;
    bool changed = false;
    for (auto window = tabs.begin(); window != tabs.end(); ++window) {
        ChromeWindowTabsInfo filled = *window;
        if (faviconMapsFillChromeWindow(filled, dataByKey, replacesExisting)) {
            *window = std::move(filled);
            changed = true;
        }
    }
    return changed;
}

bool applyToGenericTabs(QHash<quint32, GenericWindowTabsInfo>& tabs, const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey,
                        bool replacesExisting)
{
    if (dataByKey.isEmpty())
        return false;
    bool changed = false;
    for (auto window = tabs.begin(); window != tabs.end(); ++window) {
        GenericWindowTabsInfo filled = *window;
        if (faviconMapsFillGenericWindow(filled, dataByKey, replacesExisting)) {
            *window = std::move(filled);
            changed = true;
        }
    }
    return changed;
}

} // namespace quaymark::BrowserTabFaviconMaps
