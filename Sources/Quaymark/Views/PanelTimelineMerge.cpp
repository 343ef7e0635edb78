#include "Views/PanelTimelineMerge.hpp"

#include "Models/Conversations/RunningThreadOrderAnchors.hpp"
#include "Models/Notes/NotionSidebarModels.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Stores/TabHistory/BrowserTabRecentKeys.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/RunningAppsListHelpers.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"

#include <QSet>

#include <algorithm>

namespace quaymark {

PanelTimelineListState PanelTimelineListState::of(const PanelListNavigator& navigator,
                                                  const std::optional<QString>& modeOverride)
{
    return PanelTimelineListState{modeOverride.value_or(navigator.mode()), navigator.timeFilterGroupID(),
                                  navigator.isShowingClosed(), navigator.closedFilterID()};
}

namespace PanelTimelineMerge {

namespace {

const QString finderBundleIdentifier = QStringLiteral("com.apple.finder");

QDateTime later(const QDateTime& date, const std::optional<QDateTime>& other)
{
    return other && *other > date ? *other : date;
}

// One merge: the lists it fills and the state it keeps while walking the applications.
class Merge {
public:
    Merge(bool includeOpen, const PanelTimelineSources& sources)
        : m_includeOpen(includeOpen)
        , m_sources(sources)
        , m_windowStart(windowStart(sources.now, sources.timeZone))
        , m_anchors(sources.anchors ? sources.anchors : &m_privateAnchors)
    {
    }

    void add(const RunningAppInfo& app)
    {
        const std::optional<BrowserProgramKind> kind
            = m_sources.browserKind ? m_sources.browserKind(app) : std::optional<BrowserProgramKind>();
        if (kind && isBrowserKind(*kind))
            addBrowser(app);
        else if (RunningAppsListModel::allowsNotesSidebar(app))
            addNotes(app);
        else
            addConversations(app);
    }

    PanelTimelineMergeResult finish()
    {
        m_closed.reserve(m_closed.size() + m_sources.closedTabs.size());
        for (const BrowserClosedTabStore::Entry& tab : m_sources.closedTabs) {
            if (tab.closedAt < m_windowStart || m_openURLs.contains(tab.url))
                continue;
            m_closed.append(PanelClosedItem::tab(tab));
        }

        PanelTimelineMergeResult result;
        if (m_includeOpen) {
            result.entries.reserve(m_dated.size() + m_undated.size() + m_older.size());
            for (qsizetype index : newestFirst(m_dated, [](const PanelTimelineEntry& e) { return *e.date; }))
                result.entries.append(std::move(m_dated[index]));
            result.entries.append(std::move(m_undated));
            for (qsizetype index : newestFirst(m_older, [](const auto& pair) { return pair.first; }))
                result.entries.append(std::move(m_older[index].second));
        }
        result.closed.reserve(m_closed.size());
        for (qsizetype index : newestFirst(m_closed, [](const PanelClosedItem& item) { return item.closedAt; }))
            result.closed.append(std::move(m_closed[index]));
        return result;
    }

private:
    // The positions of the items, newest first; equal dates keep their order. The items are large,
    // so their positions are sorted, not the items.
    template <class T, class DateOf>
    static QList<qsizetype> newestFirst(const QList<T>& items, DateOf dateOf)
    {
        QList<std::pair<qint64, qsizetype>> order;
        order.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            order.append({dateOf(items[i]).toMSecsSinceEpoch(), i});
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QList<qsizetype> indices;
        indices.reserve(order.size());
        for (const auto& [at, index] : order)
            indices.append(index);
        return indices;
    }

    std::optional<QDateTime> tabDate(const std::optional<QString>& key) const
    {
        if (!key || !m_sources.recentActivity)
            return std::nullopt;
        const std::optional<QDateTime> at = m_sources.recentActivity(*key);
        if (!at || *at < m_windowStart)
            return std::nullopt;
        return at;
    }

    void appendOpen(PanelTimelineEntry entry)
    {
        if (entry.date)
            m_dated.append(std::move(entry));
        else
            m_undated.append(std::move(entry));
    }

    void addBrowser(const RunningAppInfo& app)
    {
        const QList<WindowInfo> windows = m_sources.visibleWindows ? m_sources.visibleWindows(app) : app.windows;
        for (const WindowInfo& window : windows) {
            if (const std::optional<ChromeWindowTabsInfo> chrome
                = m_sources.chromeTabs ? m_sources.chromeTabs(window) : std::nullopt) {
                for (const ChromeTabInfo& tab : chrome->tabs) {
                    m_openURLs.insert(tab.url);
                    if (!m_includeOpen)
                        continue;
                    std::optional<QString> key;
                    if (!tab.url.isEmpty())
                        key = BrowserTabRecentKeys::key(BrowserTabRecentKeys::chromeBundleIdentifier, tab.url,
                                                        tab.isIncognito);
                    appendOpen(PanelTimelineEntry{PanelTimelineIDs::chrome(tab), tabDate(key), tab.title, app,
                                                  PanelTimelineEntry::ChromeTab{tab, *chrome, window}});
                }
                continue;
            }
            if (window.bundleIdentifier == finderBundleIdentifier)
                continue;
            const std::optional<GenericWindowTabsInfo> generic
                = m_sources.genericTabs ? m_sources.genericTabs(window) : std::nullopt;
            if (!generic)
                continue;
            QList<GenericTabInfo> tabs = generic->tabs;
            if (tabs.isEmpty() && generic->singleTab)
                tabs.append(*generic->singleTab);
            for (const GenericTabInfo& tab : std::as_const(tabs)) {
                if (tab.url)
                    m_openURLs.insert(*tab.url);
                if (!m_includeOpen)
                    continue;
                const std::optional<QString> key
                    = BrowserTabRecentKeys::key(tab.bundleIdentifier, tab.url, tab.isPrivate || generic->isPrivate);
                appendOpen(PanelTimelineEntry{PanelTimelineIDs::generic(tab), tabDate(key), tab.title, app,
                                              PanelTimelineEntry::GenericTab{tab, *generic, window}});
            }
        }
    }

    void addNotes(const RunningAppInfo& app)
    {
        if (!m_sources.notes)
            return;
        const QList<PanelTimelineNote> notes = m_sources.notes(app.bundleIdentifier && NotionSidebarFeature::isObsidian(*app.bundleIdentifier));
        for (const PanelTimelineNote& note : notes) {
            if (note.sourcePID != app.pid || !note.editedAt)
                continue;
            const QString id = PanelTimelineIDs::note(note.id);
            const std::optional<QDateTime> closedAt = closedAtOf(id, *note.editedAt);
            if (!m_includeOpen && !closedAt)
                continue;
            const QDateTime date = later(*note.editedAt, restoredAtOf(id));
            if (date < m_windowStart)
                continue;
            PanelTimelineEntry entry{id, date, note.title, app, PanelTimelineEntry::Note{note}};
            if (closedAt)
                m_closed.append(PanelClosedItem::timeline(id, *closedAt, std::move(entry)));
            else
                m_dated.append(std::move(entry));
        }
    }

    void addConversations(const RunningAppInfo& app)
    {
        if (!m_sources.conversationProjects)
            return;
        const QList<DivedSidebarProjectInfo> projects = m_sources.conversationProjects(app);
        for (const DivedSidebarProjectInfo& project : projects) {
            const qsizetype shown = std::min(project.threads.size(),
                                             m_sources.visibleThreadCount ? m_sources.visibleThreadCount(project)
                                                                          : PanelTimelineSources::defaultVisibleThreads);
            for (qsizetype index = 0; index < project.threads.size(); ++index) {
                const DivedSidebarThreadInfo& thread = project.threads[index];
                if (m_takenThreads.contains(thread.id))
                    continue;
                const QString id = PanelTimelineIDs::thread(thread.id);
                const std::optional<QDateTime> closedAt = closedAtOf(id, thread.updatedAt);
                QDateTime activity = thread.updatedAt;
                if (thread.isRunning)
                    activity = m_anchors->anchorRunning(thread.id, m_sources.now);
                else
                    m_anchors->release(thread.id);
                const QDateTime date = later(activity, restoredAtOf(id));
                const bool inWindow = date >= m_windowStart;
                // A thread shown by its project is listed even when older than the window.
                if (!inWindow && !isShown(project, index, shown))
                    continue;
                m_takenThreads.insert(thread.id);
                if (!m_includeOpen && !closedAt)
                    continue;
                PanelTimelineEntry entry{id, inWindow ? std::optional<QDateTime>(date) : std::nullopt, thread.title,
                                         app, PanelTimelineEntry::Thread{thread, project.id}};
                if (closedAt)
                    m_closed.append(PanelClosedItem::timeline(id, *closedAt, std::move(entry)));
                else if (inWindow)
                    m_dated.append(std::move(entry));
                else
                    m_older.append(std::pair(date, std::move(entry)));
            }
        }
    }

    // Shown: the thread's id is among the project's first `shown` threads.
    static bool isShown(const DivedSidebarProjectInfo& project, qsizetype index, qsizetype shown)
    {
        if (index < shown)
            return true;
        const QString& id = project.threads[index].id;
        for (qsizetype i = 0; i < shown; ++i)
            if (project.threads[i].id == id)
                return true;
        return false;
    }

    std::optional<QDateTime> closedAtOf(const QString& id, const QDateTime& activityAt) const
    {
        return m_sources.closedItems ? m_sources.closedItems->closedAt(id, activityAt) : std::nullopt;
    }

    std::optional<QDateTime> restoredAtOf(const QString& id) const
    {
        return m_sources.closedItems ? m_sources.closedItems->restoredAt(id) : std::nullopt;
    }

    const bool m_includeOpen;
    const PanelTimelineSources& m_sources;
    const QDateTime m_windowStart;
    RunningThreadOrderAnchors m_privateAnchors;
    RunningThreadOrderAnchors* m_anchors;
    QList<PanelTimelineEntry> m_dated;
    QList<PanelTimelineEntry> m_undated;
    QList<std::pair<QDateTime, PanelTimelineEntry>> m_older;
    QList<PanelClosedItem> m_closed;
    QSet<QString> m_takenThreads;
    QSet<QString> m_openURLs;
};

} // namespace

QDateTime windowStart(const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = zone.isValid() ? now.toTimeZone(zone).date() : now.toLocalTime().date();
    const QDate first = today.addDays(-6);
    const QDateTime start = zone.isValid() ? first.startOfDay(zone) : first.startOfDay();
    return start.isValid() ? start.toUTC() : now;
}

PanelTimelineMergeResult timelineEntries(const QList<RunningAppInfo>& apps, bool includeOpenEntries,
                                         const PanelTimelineSources& sources)
{
    Merge merge(includeOpenEntries, sources);
    for (const RunningAppInfo& app : apps)
        merge.add(app);
    return merge.finish();
}

QString closedFilterKey(const PanelClosedItem& item)
{
    if (const BrowserClosedTabStore::Entry* tab = item.closedTab())
        return RunningAppsListHelpers::closedFilterKey(tab->bundleIdentifier, tab->bundleIdentifier);
    return RunningAppsListHelpers::closedFilterKey(item.timelineEntry()->app);
}

std::optional<QString> activeTimeFilterGroupID(const QList<PanelListGroup>& groups, const PanelTimelineListState& state)
{
    if (state.mode != PanelListNavigator::timeMode || !state.timeFilterGroupID)
        return std::nullopt;
    for (const PanelListGroup& group : groups)
        if (group.id == *state.timeFilterGroupID && group.hasContent)
            return state.timeFilterGroupID;
    return std::nullopt;
}

QList<PanelClosedFilterOption> closedFilterOptions(const QList<PanelClosedItem>& closed, const QList<RunningAppInfo>& apps,
                                                   const std::function<QString(const QString&)>& fallbackName,
                                                   const std::function<std::optional<QPixmap>(const QString&)>& fallbackIcon)
{
    QList<PanelClosedFilterSource> sources;
    sources.reserve(closed.size());
    for (const PanelClosedItem& item : closed) {
        std::optional<QString> bundle;
        if (const BrowserClosedTabStore::Entry* tab = item.closedTab())
            bundle = tab->bundleIdentifier;
        else
            bundle = item.timelineEntry()->app.bundleIdentifier;
        sources.append(PanelClosedFilterSource{closedFilterKey(item), std::move(bundle)});
    }
    return RunningAppsListHelpers::closedFilterOptions(sources, apps, fallbackName, fallbackIcon);
}

std::optional<QString> activeClosedFilterID(const QList<PanelClosedFilterOption>& options,
                                            const PanelTimelineListState& state)
{
    if (state.mode != PanelListNavigator::timeMode || !state.isShowingClosed || !state.closedFilterID)
        return std::nullopt;
    for (const PanelClosedFilterOption& option : options)
        if (option.id == *state.closedFilterID)
            return state.closedFilterID;
    return std::nullopt;
}

} // namespace PanelTimelineMerge

} // namespace quaymark
