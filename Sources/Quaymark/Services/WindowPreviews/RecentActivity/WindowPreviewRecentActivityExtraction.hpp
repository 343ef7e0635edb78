#pragma once

#include "Models/Apps/AppMenuItem.hpp"
#include "Models/TabHistory/BrowserHistoryMenuSnapshot.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// ---- Browser families ---------------------------------------------------------------------------

QString rawValue(BrowserRecentActivityFamily family);
inline size_t qHash(BrowserRecentActivityFamily family, size_t seed = 0)
{
    return ::qHash(int(family), seed);
}

// The family whose History-menu rules apply to the application: none for an application the
// History mirror does not support; the catalogue's family for a known browser; chromium for an
// unknown one the Chromium cache has already found to be Chromium-based; none otherwise.
// Examines nothing on disk.
std::optional<BrowserRecentActivityFamily> resolveBrowserRecentActivityFamily(const RunningAppInfo& app);

// ---- Browser History menu -------------------------------------------------------------------------

// Cuts a browser's History menu into its recently closed pages and its recent visits. Pure.
namespace BrowserRecentActivityExtractor {

inline constexpr int entryLimit = 20;

// Case and diacritics folded, trimmed, lower-cased.
QString normalized(const QString& text);

// Zero, one or two non-empty sections: recently closed first, then recent visits; at most
// entryLimit entries each. One menu item may appear in both.
QList<WindowPreviewRecentActivitySection> sections(const BrowserHistoryMenuSnapshot& snapshot,
                                                   BrowserRecentActivityFamily family);

} // namespace BrowserRecentActivityExtractor

// ---- Finder ------------------------------------------------------------------------------------

// Finder's recent folders (its Go menu's recent-folders submenu) and sidebar folders, without the
// folders already open as Finder windows. Pure.
namespace FinderRecentActivityExtractor {

inline constexpr int entryLimit = 20;

// Trimmed of white space and line breaks, then canonically composed; letter case is kept.
QString normalized(const QString& text);

// Zero, one or two non-empty sections: recent folders first, then sidebar folders.
QList<WindowPreviewRecentActivitySection> sections(const QList<AppMenuItem>& menus,
                                                   const QList<FinderDrawerFolder>& sidebarFolders,
                                                   const QSet<QString>& excludingWindowTitles);

} // namespace FinderRecentActivityExtractor

namespace FinderRecentFoldersMenuLocator {

// The Shift-Command modifier mask of the Go menu's shortcuts.
inline constexpr int shiftCommandModifiers = 1;

// The one top-level menu holding Shift-Command G, H and U items; none when no menu or several do.
std::optional<AppMenuItem> goMenu(const QList<AppMenuItem>& menus);
// The submenu above the Go menu's Shift-Command G item that lists folders before its first separator.
std::optional<AppMenuItem> recentFoldersSubmenu(const AppMenuItem& goMenu);
// The items from the top-level menu down to the item at the path; none when the path does not
// lead to an item reporting that very path.
std::optional<QList<AppMenuItem>> lineage(const QList<int>& path, const QList<AppMenuItem>& menus);
std::optional<AppMenuItem> item(const QList<int>& path, const QList<AppMenuItem>& menus);

} // namespace FinderRecentFoldersMenuLocator

namespace FinderRecentFoldersActionValidator {

// Whether the item, as listed in `listedMenus`, is reached unchanged (titles, separator flags,
// shortcuts, identifiers and indexes all along its path) in `currentMenus`.
bool matches(const AppMenuItem& item, const QList<AppMenuItem>& listedMenus, const QList<AppMenuItem>& currentMenus);

} // namespace FinderRecentFoldersActionValidator

// ---- Favicons of recent pages ------------------------------------------------------------------

// Matches recent pages to the browser's open, non-private tabs by title. Pure.
namespace WindowPreviewRecentActivityFaviconResolver {

// The part of a title cut off with an ellipsis must be at least this long to be matched.
inline constexpr int minimumPrefixLength = 12;

// Tab-title state removed, trimmed, case and diacritics folded.
QString normalizedTitle(const QString& title);

// Item id to the one open tab it stands for. A title matches a tab with the same normalised
// title; failing that (none or several), a title cut off with "…" or "..." matches the one tab
// whose title begins with the text before the ellipsis. Folder items and private tabs never match.
QHash<QString, BrowserTabPreviewTarget> matches(const QList<WindowPreviewRecentActivityItem>& items,
                                                const QList<BrowserTabPreviewTarget>& targets);

// The items whose title is, or by the ellipsis rule could be, the title of an open private tab.
// Their icons and titles are not to be persisted.
QSet<QString> privateTitleItemIDs(const QList<WindowPreviewRecentActivityItem>& items,
                                  const QList<BrowserTabPreviewTarget>& targets);

// A hash of the targets' favicon-relevant fields; values compare only within one process run.
size_t version(const QList<BrowserTabPreviewTarget>& targets);

} // namespace WindowPreviewRecentActivityFaviconResolver

} // namespace quaymark
