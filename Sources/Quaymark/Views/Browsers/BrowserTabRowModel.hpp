#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/Browsers/BrowserTabSelectionState.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// What stands behind a tab row, first that applies: the multi-selection fill, the current-tab
// card, the hover fill (also while the preview drawer shows the row's tab), or nothing.
enum class BrowserTabRowBackground { none, multiSelected, current, hover };

// The small squares at a row's trailing end, in the order they stand.
enum class BrowserTabTrailingItem { audio, close, loading };

// What the list knows about all of its tab rows at once.
struct BrowserTabRowListState {
    BrowserTabSelectionState selection;
    std::optional<quint32> activeWindowID;     // the list's active window
    std::optional<QString> previewHighlightID; // the row the preview drawer shows
    QSet<QString> loadingTabIDs;               // tabs whose page is still loading
    QSet<QString> audibleGenericTabIDs;        // other browsers' tabs that play audio
    QHash<QString, QString> genericTabNotes;   // why an action left such a tab as it was, by lasting id

    bool operator==(const BrowserTabRowListState&) const = default;
};

// Everything one tab row draws; equal values need no redraw.
struct BrowserTabRowDrawn {
    QString rowID; // the id of the row's preview target
    QString title;
    std::optional<QString> tooltip; // other browsers' rows show their title as a tip
    std::optional<QString> faviconKey;
    bool usesChromeDefaultIcon = false; // a Chrome tab without favicon: the default page icon
    BrowserTabRowBackground background = BrowserTabRowBackground::none;
    QList<BrowserTabTrailingItem> trailing;
    double trailingReserve = 0; // room kept free for the trailing items at the title's end
    bool isStale = false;       // the browser did not answer its last read: the tab as read before
    std::optional<QString> note; // why the row's last action left its tab as it was (also in the tip)

    bool operator==(const BrowserTabRowDrawn&) const = default;
};

// The rules of a tab row, without any widget.
namespace BrowserTabRowModel {

inline constexpr double iconSize = 18;      // icon frame, trailing item size, reserve unit
inline constexpr double titleGap = 6;       // between icon and title
inline constexpr double trailingPadding = 4; // before the trailing items
inline constexpr double closeIconSize = 9.5;
inline constexpr double multiSelectedOpacity = 0.16;
inline constexpr int chromeRefreshDelayMilliseconds = 350;
inline constexpr int genericRefreshDelayMilliseconds = 250;

// A Chrome favicon's cache key: the address, "|" and the favicon's byte count; none without a favicon.
std::optional<QString> faviconCacheKey(const ChromeTabInfo& tab);
// Another browser's: "generic:", the tab id, ":" and the icon's byte count; none without an icon.
std::optional<QString> faviconCacheKey(const GenericTabInfo& tab);

BrowserTabRowBackground background(bool isMultiSelected, bool isCurrent, bool isHovering, bool isPreviewHighlighted);
// Loading wins while the row is not hovered; a hovered row shows the speaker (when audible) and the
// close button, an idle audible row the speaker alone.
QList<BrowserTabTrailingItem> trailingItems(bool isLoading, bool isAudible, bool isHovering);
double trailingReserve(qsizetype itemCount);

BrowserTabSelectionGroup group(const ChromeWindowTabsInfo& window);
BrowserTabSelectionGroup group(const GenericWindowTabsInfo& window);
bool isMultiSelected(const BrowserTabSelectionState& selection, const BrowserTabSelectionGroup& group,
                     const QString& tabID);

// The row title of a tab: the program's closed-tab store may name a just reopened tab after the
// title it had when it closed.
QString reopenedAwareTitle(const QString& title, const std::optional<QString>& url);

BrowserTabRowDrawn chrome(const ChromeTabInfo& tab, const ChromeWindowTabsInfo& window, const WindowInfo& systemWindow,
                          const BrowserTabRowListState& list, bool isHovering);
BrowserTabRowDrawn generic(const GenericTabInfo& tab, const GenericWindowTabsInfo& window,
                           const WindowInfo& systemWindow, const BrowserTabRowListState& list, bool isHovering);

// The row identifiers: the ids of the tabs' preview targets.
QString rowID(const ChromeTabInfo& tab, const ChromeWindowTabsInfo& window);
QString rowID(const GenericTabInfo& tab);

// The drop owners of the rows: "chrome-browser-tab:" / "generic-browser-tab:" and the tab id.
QString dropOwnerID(const ChromeTabInfo& tab);
QString dropOwnerID(const GenericTabInfo& tab);

} // namespace BrowserTabRowModel

} // namespace quaymark
