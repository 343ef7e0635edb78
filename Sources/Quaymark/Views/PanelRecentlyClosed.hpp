#pragma once

#include "Models/RunningAppInfo.hpp"
#include "Views/PanelBarSegmentLook.hpp"

#include <QHash>
#include <QList>
#include <QSet>

namespace quaymark {

// The windows that left the list since it was first seen: each window that was listed and is gone
// at the next look becomes a closed item, the newest first. Pure: fed with the listed applications.
class PanelRecentlyClosed {
public:
    static constexpr int capacity = 50;

    struct Item {
        QString appID;
        QString appName;
        std::optional<QIcon> icon;
        quint32 windowID = 0;
        QString title;
    };

    // Looks at the listed applications; answers how many closed items are new. The first look
    // only learns what is there.
    int observe(const QList<RunningAppInfo>& apps);
    const QList<Item>& items() const { return m_items; }
    // One option per source application of the items, in the order of their newest item.
    QList<PanelClosedFilterOption> filterOptions() const;
    // The entries of the time list: the listed windows, plus the closed items when asked.
    int timelineTotal(const QList<RunningAppInfo>& apps, bool includeOpenEntries) const;

private:
    bool m_seen = false;
    struct Listed {
        QString appID;
        QString appName;
        std::optional<QIcon> icon;
        QString title;
    };
    QHash<quint32, Listed> m_listed;
    QList<Item> m_items;
};

} // namespace quaymark
