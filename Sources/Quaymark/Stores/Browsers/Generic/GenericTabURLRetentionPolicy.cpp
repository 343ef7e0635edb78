#include "Stores/Browsers/Generic/GenericTabURLRetentionPolicy.hpp"

#include <QHash>
#include <QSet>

namespace quaymark::GenericTabURLRetentionPolicy {

namespace {

QString urlRetentionTrimmed(const std::optional<QString>& url)
{
    return url ? url->trimmed() : QString();
}

GenericTabInfo retainingURL(const GenericTabInfo& tab, const QHash<QString, QString>& knownURLs, const QSet<QString>& scannedURLs)
{
    if (!urlRetentionTrimmed(tab.url).isEmpty())
        return tab;
    const auto known = knownURLs.constFind(tab.id);
    if (known == knownURLs.constEnd() || scannedURLs.contains(*known))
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
    QHash<QString, QString> knownURLs;
    const auto remember = [&knownURLs](const GenericTabInfo& tab) {
        const QString url = urlRetentionTrimmed(tab.url);
        if (!url.isEmpty())
            knownURLs.insert(tab.id, url); // a later tab of the same id wins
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
