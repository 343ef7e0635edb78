#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Views/Panel/PanelBarSegmentLook.hpp"

#include <QDateTime>
#include <QList>
#include <QSet>

namespace quaymark {

// The recently closed items of the time list: the browser tabs the closed-tab store remembers,
// newest first. Pure: fed with the store's entries.
class PanelRecentlyClosed {
public:
    struct Item {
        QString bundleIdentifier;
        QString url;
        QString title;
        QDateTime closedAt;
        // The key of the closed-items filter this item belongs to.
        QString filterKey() const;
    };

    // Takes the store's entries as they are now; answers how many were not there at the last look.
    // The first look only learns what is there (tabs closed in an earlier run do not call attention).
    int observe(const QList<BrowserClosedTabStore::Entry>& entries);
    const QList<Item>& items() const { return m_items; }
    // One option per browser of the items: running ones first, in the list's order, then the others
    // in the order of their newest item, named and drawn by the closed-tab browser directory.
    QList<PanelClosedFilterOption> filterOptions(const QList<RunningAppInfo>& apps = {}) const;
    // The entries of the time list: the listed windows, plus the closed items when asked.
    int timelineTotal(const QList<RunningAppInfo>& apps, bool includeOpenEntries) const;

private:
    // Browser, address and closing time of an item.
    struct Identity {
        QString bundleIdentifier;
        QString url;
        qint64 closedAt = 0;
        bool operator==(const Identity&) const = default;
        friend size_t qHash(const Identity& identity, size_t seed = 0)
        {
            return qHashMulti(seed, identity.bundleIdentifier, identity.url, identity.closedAt);
        }
    };
    bool m_seen = false;
    QSet<Identity> m_known;
    QList<Item> m_items;
};

} // namespace quaymark
