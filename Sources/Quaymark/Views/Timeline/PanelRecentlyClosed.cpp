#include "Views/Timeline/PanelRecentlyClosed.hpp"

#include "Views/TabHistory/ClosedTabBrowserIcon.hpp"
#include "Views/Panel/List/RunningAppsListHelpers.hpp"

namespace quaymark {

QString PanelRecentlyClosed::Item::filterKey() const
{
    return RunningAppsListHelpers::closedFilterKey(bundleIdentifier, bundleIdentifier);
}

int PanelRecentlyClosed::observe(const QList<BrowserClosedTabStore::Entry>& entries)
{
    QList<Item> items;
    QSet<Identity> known;
    int added = 0;
    for (const BrowserClosedTabStore::Entry& entry : entries) {
        const Identity identity{entry.bundleIdentifier, entry.url, entry.closedAt.toMSecsSinceEpoch()};
        if (m_seen && !m_known.contains(identity))
            ++added;
        known.insert(identity);
        items.append(Item{entry.bundleIdentifier, entry.url, entry.title, entry.closedAt});
    }
    m_seen = true;
    m_known = std::move(known);
    m_items = std::move(items);
    return added;
}

QList<PanelClosedFilterOption> PanelRecentlyClosed::filterOptions(const QList<RunningAppInfo>& apps) const
{
    QList<PanelClosedFilterSource> sources;
    for (const Item& item : m_items)
        sources.append(PanelClosedFilterSource{item.filterKey(), item.bundleIdentifier});
    return RunningAppsListHelpers::closedFilterOptions(
        sources, apps, [](const QString& bundle) { return ClosedTabBrowserIcon::name(bundle); },
        [](const QString& bundle) { return ClosedTabBrowserIcon::pixmap(bundle); });
}

int PanelRecentlyClosed::timelineTotal(const QList<RunningAppInfo>& apps, bool includeOpenEntries) const
{
    int total = int(m_items.size());
    if (includeOpenEntries)
        for (const auto& app : apps)
            total += int(app.windows.size());
    return total;
}

} // namespace quaymark
