#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// What a pinned web shortcut's site has open and recently closed in the browsers. Every function
// is pure: the caller hands in the inventory it read.
namespace WebShortcutPreview {

inline constexpr double kSingleTabCaptionHeight = 24;
inline constexpr double kPermissionFooterHeight = 36;
inline constexpr int kRecentlyClosedCollapsed = 5;
inline constexpr int kRecentlyClosedExpanded = 20;

// The host of the web address the text makes, lower-cased, one leading "www." removed; none
// without a web address or a host.
std::optional<QString> host(const std::optional<QString>& address);
// The host of a web shortcut's value; none for any other kind of shortcut.
std::optional<QString> shortcutHost(const ShortcutItem& shortcut);
// A host belongs to a site when it is the site's host or one of its sub-domains.
bool hostMatches(const QString& host, const QString& siteHost);

// The tabs on the shortcut's site, in the given order (duplicates kept).
QList<BrowserTabPreviewTarget> matchingTabs(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& tabs);

// What folds duplicate records of one tab: Chrome's process and tab id, else the cache's logical
// identity of the key.
QString pageIdentity(const BrowserTabPreviewTarget& target);
// One target per page identity in first-seen order; an active duplicate replaces an inactive one.
QList<BrowserTabPreviewTarget> uniquePages(const QList<BrowserTabPreviewTarget>& tabs);

// 24 when the list is one tab whose trimmed, non-empty title differs from the shortcut's; else 0.
double singleTabCaptionHeight(const QList<BrowserTabPreviewTarget>& tabs, const QString& shortcutTitle);

struct RecentlyClosed {
    QList<BrowserClosedTabStore::Entry> items;
    bool canExpand = false;
    bool operator==(const RecentlyClosed&) const = default;
};
// The closed pages of the shortcut's site (newest first as the store keeps them) that are not
// open again among `openTabs`: 5, or 20 while expanded; expandable when more than 5 qualify.
RecentlyClosed recentlyClosed(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& openTabs,
                              const QList<BrowserClosedTabStore::Entry>& entries, bool isExpanded);

// Running browsers whose tabs stay hidden: a snapshot of the same process, of a browser kind,
// in any state but unlocked.
QList<RunningAppInfo> lockedBrowserApps(const QList<RunningAppInfo>& runningApps,
                                        const QHash<QString, BrowserProgramAccessSnapshot>& accessByID);

// Room for the bar under the preview: without tabs, while a browser is locked; with tabs, while
// Screen Recording is not in effect.
double permissionFooterHeight(int tabCount, bool hasLockedBrowsers, ScreenRecordingEffectiveState recording);

// The site host followed by the path without trailing "/"; scheme, port, query and fragment do
// not count. None without a site host.
std::optional<QString> pageKey(const std::optional<QString>& address);

// The tab showing the shortcut's own page in the default browser (compared without letter case;
// a desktop entry id matches with or without ".desktop"): the smallest window number, then the
// smallest tab id. While the desktop names no default browser, the page in any browser.
std::optional<BrowserTabPreviewTarget> shortcutTab(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& tabs,
                                                   const std::optional<QString>& defaultBrowserID);

// The normalised hosts of every tab with a web address; a shortcut is open when its site host
// matches one of them.
QSet<QString> openHosts(const QList<BrowserTabPreviewTarget>& tabs);
bool isOpen(const ShortcutItem& shortcut, const QSet<QString>& openHosts);

} // namespace WebShortcutPreview
} // namespace quaymark
