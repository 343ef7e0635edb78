#include "Stores/Browsers/Generic/GenericTabIconRetentionPolicy.hpp"

#include <QHash>

namespace quaymark::GenericTabIconRetentionPolicy {

namespace {

// Trimmed only: no case folding, fragments and trailing slashes stay (unlike the favicon key).
std::optional<QString> iconRetentionNormalizedURL(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    QString trimmed = url->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

struct IconRetentionIndex {
    QHash<QString, const GenericTabInfo*> byElement;
    QHash<QString, const GenericTabInfo*> byID;
    QHash<QString, const GenericTabInfo*> byURL;
    QHash<int, const GenericTabInfo*> byIndex;

    const GenericTabInfo* previousTab(const GenericTabInfo& tab) const
    {
        if (!tab.element.isEmpty()) {
            if (const auto found = byElement.constFind(tab.element); found != byElement.constEnd())
                return *found;
        }
        if (const auto found = byID.constFind(tab.id); found != byID.constEnd())
            return *found;
        if (const std::optional<QString> url = iconRetentionNormalizedURL(tab.url))
            return byURL.value(*url, nullptr);
        return byIndex.value(tab.index, nullptr);
    }
};

GenericTabInfo retainingIcon(const GenericTabInfo& tab, const IconRetentionIndex& index)
{
    if (tab.iconData && !tab.iconIsFallback)
        return tab;
    const GenericTabInfo* previous = index.previousTab(tab);
    if (!previous || !previous->iconData)
        return tab;
    const std::optional<QString> url = iconRetentionNormalizedURL(tab.url);
    if (url && url != iconRetentionNormalizedURL(previous->url))
        return tab;
    GenericTabInfo result = tab;
    result.iconData = previous->iconData;
    result.iconIsFallback = previous->iconIsFallback;
    return result;
}

} // namespace

GenericWindowTabsInfo retainingKnownIcons(const GenericWindowTabsInfo& scanned, const std::optional<GenericWindowTabsInfo>& previous)
{
    if (!previous)
        return scanned;
    QList<const GenericTabInfo*> previousTabs;
    previousTabs.reserve(previous->tabs.size() + 1);
    for (const GenericTabInfo& tab : previous->tabs)
        previousTabs.append(&tab);
    if (previous->singleTab)
        previousTabs.append(&*previous->singleTab);

    IconRetentionIndex index;
    for (const GenericTabInfo* tab : std::as_const(previousTabs)) {
        // The first tab met for a key is kept.
        if (!tab->element.isEmpty() && !index.byElement.contains(tab->element))
            index.byElement.insert(tab->element, tab);
        if (!index.byID.contains(tab->id))
            index.byID.insert(tab->id, tab);
        if (const std::optional<QString> url = iconRetentionNormalizedURL(tab->url); url && !index.byURL.contains(*url))
            index.byURL.insert(*url, tab);
        if (!index.byIndex.contains(tab->index))
            index.byIndex.insert(tab->index, tab);
    }

    GenericWindowTabsInfo result;
    result.id = scanned.id;
    result.ownerPID = scanned.ownerPID;
    result.isPrivate = scanned.isPrivate;
    result.tabs.reserve(scanned.tabs.size());
    for (const GenericTabInfo& tab : scanned.tabs)
        result.tabs.append(retainingIcon(tab, index));
    if (scanned.singleTab)
        result.singleTab = retainingIcon(*scanned.singleTab, index);
    return result;
}

} // namespace quaymark::GenericTabIconRetentionPolicy
