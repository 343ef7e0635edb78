#include "Views/Timeline/PanelTimelineSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Views/Timeline/PanelTimelineGroups.hpp"

#include <QSet>

namespace quaymark {

namespace PanelTimelineSection {

bool tabsFromSeveralApps(const QList<PanelTimelineEntry>& entries)
{
    QSet<QString> apps;
    for (const PanelTimelineEntry& entry : entries) {
        if (!entry.isBrowserTab())
            continue;
        apps.insert(entry.app.id);
        if (apps.size() > 1)
            return true;
    }
    return false;
}

bool closedTabsFromSeveralBrowsers(const QList<PanelClosedItem>& items)
{
    QSet<QString> browsers;
    for (const PanelClosedItem& item : items) {
        const BrowserClosedTabStore::Entry* tab = item.closedTab();
        if (!tab)
            continue;
        browsers.insert(tab->bundleIdentifier);
        if (browsers.size() > 1)
            return true;
    }
    return false;
}

QString tabGroupKey(const WindowInfo& window, const std::optional<ChromeWindowTabsInfo>& chromeWindow)
{
    if (chromeWindow)
        return QStringLiteral("w:") + chromeWindow->chromeWindowID;
    return QStringLiteral("w:window:") + QString::number(window.id);
}

bool matchesTimeFilter(const PanelTimelineEntry& entry, const QString& filterID, const QList<PanelListGroup>& groups,
                       const std::function<std::optional<ChromeWindowTabsInfo>(const WindowInfo&)>& chromeTabs)
{
    const WindowInfo* window = nullptr;
    if (const auto* chrome = std::get_if<PanelTimelineEntry::ChromeTab>(&entry.target))
        window = &chrome->window;
    else if (const auto* generic = std::get_if<PanelTimelineEntry::GenericTab>(&entry.target))
        window = &generic->window;
    if (window)
        return tabGroupKey(*window, chromeTabs ? chromeTabs(*window) : std::nullopt) == filterID;
    for (const PanelListGroup& group : groups)
        if (group.appID == entry.app.id && group.hasContent)
            return group.id == filterID;
    return false;
}

PanelTimelineRowContext rowContext(const PanelTimelineEntry& entry, bool showsAppBadge, bool isClosed)
{
    return PanelTimelineRowContext{entry.app, showsAppBadge, !isClosed && !entry.date.has_value(), isClosed};
}

QList<PanelClosedItem> filteredClosed(const QList<PanelClosedItem>& closed, const std::optional<QString>& filterID)
{
    if (!filterID)
        return closed;
    QList<PanelClosedItem> kept;
    for (const PanelClosedItem& item : closed)
        if (PanelTimelineMerge::closedFilterKey(item) == *filterID)
            kept.append(item);
    return kept;
}

PanelTimelinePage page(const Inputs& inputs, const PanelTimelineSources& sources)
{
    PanelTimelinePage page;
    const qsizetype limit = std::max(0, inputs.renderLimit);
    if (inputs.list.isShowingClosed) {
        page.isClosedPage = true;
        const QList<PanelClosedItem> closed
            = PanelTimelineMerge::timelineEntries(inputs.apps, false, sources).closed;
        const QList<PanelClosedFilterOption> options = PanelTimelineMerge::closedFilterOptions(
            closed, inputs.apps, inputs.fallbackName, inputs.fallbackIcon);
        const QList<PanelClosedItem> kept
            = filteredClosed(closed, PanelTimelineMerge::activeClosedFilterID(options, inputs.list));
        page.keptCount = kept.size();
        page.showsAppBadge = closedTabsFromSeveralBrowsers(kept);
        page.closedGroups = PanelTimelineGroups::groups(
            kept.mid(0, std::min(limit, kept.size())),
            [](const PanelClosedItem& item) { return std::optional<QDateTime>(item.closedAt); }, sources.now,
            sources.timeZone);
        if (page.closedGroups.isEmpty())
            page.placeholder = QuaymarkL10n::string("timeline.closedEmpty", "Nothing closed in the past week");
        return page;
    }

    const std::optional<QString> filter = PanelTimelineMerge::activeTimeFilterGroupID(inputs.groups, inputs.list);
    QList<PanelTimelineEntry> entries = PanelTimelineMerge::timelineEntries(inputs.apps, true, sources).entries;
    if (filter) {
        QList<PanelTimelineEntry> kept;
        for (PanelTimelineEntry& entry : entries)
            if (matchesTimeFilter(entry, *filter, inputs.groups, sources.chromeTabs))
                kept.append(std::move(entry));
        entries = std::move(kept);
    }
    page.keptCount = entries.size();
    page.showsAppBadge = tabsFromSeveralApps(entries);
    page.groups = PanelTimelineGroups::groups(
        entries.mid(0, std::min(limit, entries.size())), [](const PanelTimelineEntry& entry) { return entry.date; },
        sources.now, sources.timeZone);
    if (page.groups.isEmpty())
        page.placeholder = QuaymarkL10n::string("timeline.empty", "Nothing in the past week");
    return page;
}

} // namespace PanelTimelineSection

} // namespace quaymark
