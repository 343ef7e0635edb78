#pragma once

#include "Models/Timeline/PanelTimelineGroup.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"
#include "Views/PanelTimelineEntry.hpp"
#include "Views/PanelTimelineMerge.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace quaymark {

// What the time section shows: the recently closed page, or the time list; in either case the day
// groups of the rendered items, the badge flag and the placeholder (when nothing is left).
struct PanelTimelinePage {
    bool isClosedPage = false;
    QList<PanelTimelineGroup<PanelTimelineEntry>> groups;     // the time list
    QList<PanelTimelineGroup<PanelClosedItem>> closedGroups;  // the recently closed page
    bool showsAppBadge = false;
    std::optional<QString> placeholder;
    // How many items the page holds before the render limit cuts it.
    qsizetype keptCount = 0;
};

// The rules of the list's time section: which page, which entries pass the filters, how many are
// drawn, whether rows carry an application badge. Pure; the calendar and the sources are given.
namespace PanelTimelineSection {

// Tab entries of two or more applications (threads and notes do not count).
bool tabsFromSeveralApps(const QList<PanelTimelineEntry>& entries);
// Closed tabs of two or more browsers (closed threads and notes do not count).
bool closedTabsFromSeveralBrowsers(const QList<PanelClosedItem>& items);

// The group a tab entry is filtered by: "w:" and its scripted-browser window's id, else "w:window:"
// and the window number.
QString tabGroupKey(const WindowInfo& window, const std::optional<ChromeWindowTabsInfo>& chromeWindow);

// Whether an entry belongs to the filtered group. Tabs by their window; threads and notes by the
// first group with content of their application.
bool matchesTimeFilter(const PanelTimelineEntry& entry, const QString& filterID, const QList<PanelListGroup>& groups,
                       const std::function<std::optional<ChromeWindowTabsInfo>(const WindowInfo&)>& chromeTabs);

// The context a time-list row gets: no time shown for a dated entry.
PanelTimelineRowContext rowContext(const PanelTimelineEntry& entry, bool showsAppBadge, bool isClosed);

struct Inputs {
    QList<RunningAppInfo> apps;
    QList<PanelListGroup> groups;
    PanelTimelineListState list;
    int renderLimit = 0;
    // Names and icons of closed items' sources the listed applications do not cover.
    std::function<QString(const QString&)> fallbackName;
    std::function<std::optional<QPixmap>(const QString&)> fallbackIcon;
};

// The page the section builds now.
PanelTimelinePage page(const Inputs& inputs, const PanelTimelineSources& sources);

// The closed items kept by the active closed filter, in their order.
QList<PanelClosedItem> filteredClosed(const QList<PanelClosedItem>& closed, const std::optional<QString>& filterID);

} // namespace PanelTimelineSection

} // namespace quaymark
