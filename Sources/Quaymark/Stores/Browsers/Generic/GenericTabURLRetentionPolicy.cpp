#include "Stores/Browsers/Generic/GenericTabURLRetentionPolicy.hpp"

#include <QHash>
#include <QSet>

namespace quaymark::GenericTabURLRetentionPolicy {

namespace {

QString urlRetentionTrimmed(const std::optional<QString>& url)
{
    return url ? url->trimmed() : QString();
}

// The addresses the shown record knows: by the tab's element where it has one, else by id.
struct KnownURLs {
    QHash<QString, QString> byElement;
    QHash<QString, QString> byID; // tabs without an element only

    std::optional<QString> of(const GenericTabInfo& tab) const
    {
        if (!tab.element.isEmpty()) {
            if (const auto found = byElement.constFind(tab.element); found != byElement.constEnd())
                return *found;
        }
        // A tab of another place or title, or another tab now at this place with this title,
        // never lends its address to a tab named by its element.
        if (const auto found = byID.constFind(tab.id); found != byID.constEnd())
            return *found;
        return std::nullopt;
    }
};

GenericTabInfo retainingURL(const GenericTabInfo& tab, const KnownURLs& knownURLs, const QSet<QString>& scannedURLs)
{
    if (!urlRetentionTrimmed(tab.url).isEmpty())
        return tab;
    const auto known = knownURLs.of(tab);
    if (!known || scannedURLs.contains(*known))
        return tab;
    GenericTabInfo result = tab;
    result.url = *known;
    return result;
}

} // namespace

GenericWindowTabsInfo retainingKnownURLs(const GenericWindowTabsInfo& scanned, const std::optional<GenericWindowTabsInfo>& previous)
{
    if (!previous)
        return scanned;
    KnownURLs knownURLs;
    const auto remember = [&knownURLs](const GenericTabInfo& tab) {
        const QString url = urlRetentionTrimmed(tab.url);
        if (url.isEmpty())
            return;
        // A later tab of the same key wins.
        if (!tab.element.isEmpty())
            knownURLs.byElement.insert(tab.element, url);
        else
            knownURLs.byID.insert(tab.id, url);
    };
    for (const GenericTabInfo& tab : previous->tabs)
        remember(tab);
    if (previous->singleTab)
        remember(*previous->singleTab);

    // An address another tab of the window now has from its own read is that tab's.
    QSet<QString> scannedURLs;
    for (const GenericTabInfo& tab : scanned.tabs)
        if (const QString url = urlRetentionTrimmed(tab.url); !url.isEmpty())
            scannedURLs.insert(url);

    GenericWindowTabsInfo result;
    result.id = scanned.id;
    result.ownerPID = scanned.ownerPID;
    result.isPrivate = scanned.isPrivate;
    result.tabs.reserve(scanned.tabs.size());
    for (const GenericTabInfo& tab : scanned.tabs)
        result.tabs.append(retainingURL(tab, knownURLs, scannedURLs));
    if (scanned.singleTab)
        result.singleTab = retainingURL(*scanned.singleTab, knownURLs, scannedURLs);
    return result;
}

} // namespace quaymark::GenericTabURLRetentionPolicy
