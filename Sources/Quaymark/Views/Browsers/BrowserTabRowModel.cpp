#include "Views/Browsers/BrowserTabRowModel.hpp"

#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::BrowserTabRowModel {

std::optional<QString> faviconCacheKey(const ChromeTabInfo& tab)
{
    if (!tab.faviconData)
        return std::nullopt;
    return tab.url + QLatin1Char('|') + QString::number(tab.faviconData->size());
}

std::optional<QString> faviconCacheKey(const GenericTabInfo& tab)
{
    if (!tab.iconData)
        return std::nullopt;
    return QStringLiteral("generic:") + tab.id + QLatin1Char(':') + QString::number(tab.iconData->size());
}

BrowserTabRowBackground background(bool isMultiSelected, bool isCurrent, bool isHovering, bool isPreviewHighlighted)
{
    if (isMultiSelected)
        return BrowserTabRowBackground::multiSelected;
    if (isCurrent)
        return BrowserTabRowBackground::current;
    if (isHovering || isPreviewHighlighted)
        return BrowserTabRowBackground::hover;
    return BrowserTabRowBackground::none;
}

QList<BrowserTabTrailingItem> trailingItems(bool isLoading, bool isAudible, bool isHovering)
{
    if (isHovering) {
        if (isAudible)
            return {BrowserTabTrailingItem::audio, BrowserTabTrailingItem::close};
        return {BrowserTabTrailingItem::close};
    }
    if (isLoading)
        return {BrowserTabTrailingItem::loading};
    if (isAudible)
        return {BrowserTabTrailingItem::audio};
    return {};
}

double trailingReserve(qsizetype itemCount)
{
    return itemCount == 0 ? 0 : double(itemCount) * iconSize + trailingPadding;
}

BrowserTabSelectionGroup group(const ChromeWindowTabsInfo& window)
{
    return BrowserTabSelectionGroup::chrome(window.chromeWindowID);
}

BrowserTabSelectionGroup group(const GenericWindowTabsInfo& window)
{
    return BrowserTabSelectionGroup::accessibility(window.ownerPID, window.id);
}

bool isMultiSelected(const BrowserTabSelectionState& selection, const BrowserTabSelectionGroup& group,
                     const QString& tabID)
{
    return selection.group && *selection.group == group && selection.selectedIDs.contains(tabID);
}

namespace {

// The derived flags both rows share once the tab-specific ones are known.
BrowserTabRowDrawn assemble(QString rowID, bool multiSelected, bool isActiveTab, quint32 windowNumber,
                            const BrowserTabRowListState& list, const QString& tabID, bool isAudible, bool isHovering)
{
    BrowserTabRowDrawn drawn;
    drawn.rowID = std::move(rowID);
    const bool isCurrent = isActiveTab && list.activeWindowID && *list.activeWindowID == windowNumber && !multiSelected;
    const bool highlighted = list.previewHighlightID && *list.previewHighlightID == drawn.rowID;
    // While hovered the loading set is not consulted.
    const bool isLoading = !isHovering && list.loadingTabIDs.contains(tabID);
    drawn.background = background(multiSelected, isCurrent, isHovering, highlighted);
    drawn.trailing = trailingItems(isLoading, isAudible, isHovering);
    drawn.trailingReserve = trailingReserve(drawn.trailing.size());
    return drawn;
}

} // namespace

QString reopenedAwareTitle(const QString& title, const std::optional<QString>& url)
{
    // A tab just reopened from the closed list shows the title it had while its page loads.
    if (const BrowserClosedTabStore* closed = BrowserClosedTabStore::shared())
        return closed->displayTitle(title, url);
    return title;
}

BrowserTabRowDrawn chrome(const ChromeTabInfo& tab, const ChromeWindowTabsInfo& window, const WindowInfo& systemWindow,
                          const BrowserTabRowListState& list, bool isHovering)
{
    const bool multi = isMultiSelected(list.selection, group(window), tab.id);
    BrowserTabRowDrawn drawn = assemble(rowID(tab, window), multi, tab.isActive, systemWindow.id, list, tab.id,
                                        tab.audioState.has_value(), isHovering);
    drawn.title = reopenedAwareTitle(tab.title, tab.url);
    drawn.faviconKey = faviconCacheKey(tab);
    drawn.usesChromeDefaultIcon = !drawn.faviconKey;
    return drawn;
}

BrowserTabRowDrawn generic(const GenericTabInfo& tab, const GenericWindowTabsInfo& window,
                           const WindowInfo& systemWindow, const BrowserTabRowListState& list, bool isHovering)
{
    const bool multi = isMultiSelected(list.selection, group(window), tab.id);
    BrowserTabRowDrawn drawn = assemble(rowID(tab), multi, tab.isSelected, systemWindow.id, list, tab.id,
                                        list.audibleGenericTabIDs.contains(tab.id), isHovering);
    drawn.title = reopenedAwareTitle(GenericTabDisplayTitle::cleaned(tab.title), tab.url);
    drawn.tooltip = drawn.title;
    drawn.isStale = window.isStale;
    if (drawn.isStale)
        drawn.tooltip = drawn.title + QLatin1Char('\n')
            + QuaymarkL10n::string(QStringLiteral("browser.tab.notAnswering"),
                                   QStringLiteral("The browser is not answering: the tab as it was last read"));
    else if (window.isBehindDialog)
        drawn.tooltip = drawn.title + QLatin1Char('\n')
            + QuaymarkL10n::string(QStringLiteral("browser.tab.behindDialog"),
                                   QStringLiteral("A dialog of the browser is open over this window"));
    if (const auto note = list.genericTabNotes.constFind(tab.lastingID()); note != list.genericTabNotes.cend()) {
        drawn.note = *note;
        drawn.tooltip = *drawn.tooltip + QLatin1Char('\n') + *note;
    }
    drawn.faviconKey = faviconCacheKey(tab);
    return drawn;
}

QString rowID(const ChromeTabInfo& tab, const ChromeWindowTabsInfo& window)
{
    // The same text as BrowserTabPreviewTarget::chrome's id, without building the whole target.
    return QStringLiteral("chrome:") + window.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
}

QString rowID(const GenericTabInfo& tab)
{
    return QStringLiteral("accessibility:") + tab.id;
}

QString dropOwnerID(const ChromeTabInfo& tab)
{
    return QStringLiteral("chrome-browser-tab:") + tab.id;
}

QString dropOwnerID(const GenericTabInfo& tab)
{
    return QStringLiteral("generic-browser-tab:") + tab.id;
}

} // namespace quaymark::BrowserTabRowModel
