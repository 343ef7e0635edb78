#include "Views/PanelRecentlyClosed.hpp"

namespace quaymark {

int PanelRecentlyClosed::observe(const QList<RunningAppInfo>& apps)
{
    QHash<quint32, Listed> now;
    for (const auto& app : apps)
        for (const auto& window : app.windows)
            now.insert(window.id, Listed{app.id, app.name, app.icon, window.title});
    int added = 0;
    if (m_seen) {
        for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
            if (now.contains(it.key()))
                continue;
            m_items.prepend(Item{it->appID, it->appName, it->icon, it.key(), it->title});
            ++added;
        }
        while (m_items.size() > capacity)
            m_items.removeLast();
    }
    m_seen = true;
    m_listed = std::move(now);
    return added;
}

QList<PanelClosedFilterOption> PanelRecentlyClosed::filterOptions() const
{
    QList<PanelClosedFilterOption> options;
    QSet<QString> seen;
    for (const auto& item : m_items) {
        if (seen.contains(item.appID))
            continue;
        seen.insert(item.appID);
        PanelClosedFilterOption option{item.appID, item.appName, std::nullopt};
        if (item.icon && !item.icon->isNull())
            option.icon = item.icon->pixmap(64, 64);
        options.append(std::move(option));
    }
    return options;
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
