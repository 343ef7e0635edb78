#pragma once

#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Views/Panel/PanelBarSegmentLook.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"
#include "Views/PanelTimelineEntry.hpp"

#include <QPixmap>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace quaymark {

class PanelListNavigator;
class RunningThreadOrderAnchors;
class TimelineClosedItemStore;

// What the time list is merged from, read on the main thread at the moment of the merge. An empty
// function means the subsystem is not there: no tabs, no notes, no conversations.
struct PanelTimelineSources {
    QDateTime now;
    QTimeZone timeZone = QTimeZone::systemTimeZone();

    // The kind of the application's browser access snapshot; none when it has none.
    std::function<std::optional<BrowserProgramKind>(const RunningAppInfo&)> browserKind;
    // The windows the list shows for an application; its own windows when empty.
    std::function<QList<WindowInfo>(const RunningAppInfo&)> visibleWindows;
    std::function<std::optional<ChromeWindowTabsInfo>(const WindowInfo&)> chromeTabs;
    std::function<std::optional<GenericWindowTabsInfo>(const WindowInfo&)> genericTabs;
    // A tab's last activity by its recent-activity key.
    std::function<std::optional<QDateTime>(const QString&)> recentActivity;
    // The notes feed of Obsidian (true) or of Notion (false).
    std::function<QList<PanelTimelineNote>(bool obsidian)> notes;
    std::function<QList<DivedSidebarProjectInfo>(const RunningAppInfo&)> conversationProjects;
    // How many leading threads of a project the list shows; `defaultVisibleThreads` when empty.
    std::function<qsizetype(const DivedSidebarProjectInfo&)> visibleThreadCount;

    const TimelineClosedItemStore* closedItems = nullptr;
    QList<BrowserClosedTabStore::Entry> closedTabs; // the closed-tab store's entries, in its order
    // Follows every merge; a private table when none is given.
    RunningThreadOrderAnchors* anchors = nullptr;

    static constexpr qsizetype defaultVisibleThreads = 5;
};

struct PanelTimelineMergeResult {
    QList<PanelTimelineEntry> entries;
    QList<PanelClosedItem> closed;
};

// The page and filters of the vertical list the filter helpers look at.
struct PanelTimelineListState {
    QString mode;                               // the list's effective mode
    std::optional<QString> timeFilterGroupID;
    bool isShowingClosed = false;
    std::optional<QString> closedFilterID;

    // The navigator's page, in the mode the view shows (its override when it has one).
    static PanelTimelineListState of(const PanelListNavigator& navigator,
                                     const std::optional<QString>& modeOverride = std::nullopt);
};

// The time list and the recently closed page, merged from the open browser tabs, the notes feeds,
// the conversation projects and both closed stores, and the filters that apply to them. Main thread.
namespace PanelTimelineMerge {

// The start of the day six days before today in the zone (today and the six days before it);
// `now` when that day has no start.
QDateTime windowStart(const QDateTime& now, const QTimeZone& zone);

// The open entries, newest first, then the undated ones, then the shown threads older than the
// window; and the closed items, newest first. With `includeOpenEntries` false only the closed
// items are built, though every source is still read (open tabs still hide their closed
// counterparts, running-thread anchors still follow).
PanelTimelineMergeResult timelineEntries(const QList<RunningAppInfo>& apps, bool includeOpenEntries,
                                         const PanelTimelineSources& sources);

// The source key of a closed item: "b:" + the lower-case bundle identifier of its browser or
// application, else "a:" + the application id.
QString closedFilterKey(const PanelClosedItem& item);

// The time filter in force: the chosen group while the list is in the time mode and that group has
// content.
std::optional<QString> activeTimeFilterGroupID(const QList<PanelListGroup>& groups, const PanelTimelineListState& state);

// One choice per source of the closed items: listed applications first, in their order, then the
// others in order of first occurrence, named and drawn by the fallbacks.
QList<PanelClosedFilterOption> closedFilterOptions(
    const QList<PanelClosedItem>& closed, const QList<RunningAppInfo>& apps,
    const std::function<QString(const QString&)>& fallbackName = {},
    const std::function<std::optional<QPixmap>(const QString&)>& fallbackIcon = {});

// The closed filter in force: the chosen source while the closed page shows and a choice has it.
std::optional<QString> activeClosedFilterID(const QList<PanelClosedFilterOption>& options,
                                            const PanelTimelineListState& state);

} // namespace PanelTimelineMerge

} // namespace quaymark
