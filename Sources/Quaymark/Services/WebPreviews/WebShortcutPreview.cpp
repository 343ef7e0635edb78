#include "Services/WebPreviews/WebShortcutPreview.hpp"

#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Shortcuts/ShortcutKind.hpp"

#include <QUrl>

#include <algorithm>

namespace quaymark::WebShortcutPreview {

namespace {

QString normalisedHost(const QString& rawHost)
{
    QString host = rawHost.toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

std::optional<QString> hostOfURL(const std::optional<QUrl>& url)
{
    if (!url)
        return std::nullopt;
    const QString host = normalisedHost(url->host());
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

bool isASCII(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// A site host the parse leaves as written: ASCII with a letter (no numeric address, which the
// parse rewrites).
bool isPlainSiteHost(const QString& siteHost)
{
    return isASCII(siteHost) && std::any_of(siteHost.cbegin(), siteHost.cend(), [](QChar c) { return c.isLetter(); });
}

// An ASCII address without escapes that does not hold a plain site host anywhere, in any letter
// case, cannot be on that site: the parse is skipped for it.
bool mayBeOnSite(const QString& address, const QString& siteHost, bool plainSite)
{
    if (!plainSite || !isASCII(address) || address.contains(QLatin1Char('%')))
        return true;
    return address.contains(siteHost, Qt::CaseInsensitive);
}

QString bareBrowserID(QString id)
{
    id = id.trimmed().toLower();
    if (id.endsWith(QStringLiteral(".desktop")))
        id.chop(8);
    return id;
}

} // namespace

std::optional<QString> host(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    return hostOfURL(ShortcutKinds::webURL(*address));
}

std::optional<QString> shortcutHost(const ShortcutItem& shortcut)
{
    if (shortcut.kind != ShortcutKind::url)
        return std::nullopt;
    return host(shortcut.value);
}

bool hostMatches(const QString& host, const QString& siteHost)
{
    if (siteHost.isEmpty())
        return false;
    if (host == siteHost)
        return true;
    return host.size() > siteHost.size() && host.endsWith(siteHost)
           && host.at(host.size() - siteHost.size() - 1) == QLatin1Char('.');
}

QList<BrowserTabPreviewTarget> matchingTabs(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& tabs)
{
    QList<BrowserTabPreviewTarget> result;
    const std::optional<QString> site = shortcutHost(shortcut);
    if (!site)
        return result;
    const bool plainSite = isPlainSiteHost(*site);
    for (const BrowserTabPreviewTarget& tab : tabs) {
        if (!tab.url || !mayBeOnSite(*tab.url, *site, plainSite))
            continue;
        const std::optional<QString> tabHost = host(tab.url);
        if (tabHost && hostMatches(*tabHost, *site))
            result.append(tab);
    }
    return result;
}

QString pageIdentity(const BrowserTabPreviewTarget& target)
{
    if (target.key.browserKind == BrowserTabPreviewBrowserKind::chrome)
        return QStringLiteral("chrome|") + QString::number(target.ownerPID) + QLatin1Char('|') + target.key.tabID;
    return BrowserTabPreviewCache::logicalIdentity(target.key);
}

QList<BrowserTabPreviewTarget> uniquePages(const QList<BrowserTabPreviewTarget>& tabs)
{
    QList<BrowserTabPreviewTarget> result;
    QHash<QString, qsizetype> positions;
    for (const BrowserTabPreviewTarget& tab : tabs) {
        const QString identity = pageIdentity(tab);
        const auto seen = positions.constFind(identity);
        if (seen == positions.cend()) {
            positions.insert(identity, result.size());
            result.append(tab);
        } else if (tab.isActive && !result.at(*seen).isActive) {
            result[*seen] = tab;
        }
    }
    return result;
}

double singleTabCaptionHeight(const QList<BrowserTabPreviewTarget>& tabs, const QString& shortcutTitle)
{
    if (tabs.size() != 1)
        return 0;
    const QString title = tabs.first().title.trimmed();
    if (title.isEmpty() || title == shortcutTitle.trimmed())
        return 0;
    return kSingleTabCaptionHeight;
}

RecentlyClosed recentlyClosed(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& openTabs,
                              const QList<BrowserClosedTabStore::Entry>& entries, bool isExpanded)
{
    RecentlyClosed result;
    const std::optional<QString> site = shortcutHost(shortcut);
    if (!site)
        return result;
    QSet<QString> openPages;
    for (const BrowserTabPreviewTarget& tab : matchingTabs(shortcut, openTabs))
        if (const auto key = pageKey(tab.url))
            openPages.insert(*key);
    const int limit = isExpanded ? kRecentlyClosedExpanded : kRecentlyClosedCollapsed;
    QSet<QString> listedPages;
    int kept = 0;
    const bool plainSite = isPlainSiteHost(*site);
    for (const BrowserClosedTabStore::Entry& entry : entries) {
        if (!mayBeOnSite(entry.url, *site, plainSite))
            continue;
        const std::optional<QString> entryHost = host(entry.url);
        if (!entryHost || !hostMatches(*entryHost, *site))
            continue;
        const std::optional<QString> key = pageKey(entry.url);
        if (!key || openPages.contains(*key))
            continue;
        // A page closed in two browsers is listed once, by its newest close.
        if (listedPages.contains(*key))
            continue;
        listedPages.insert(*key);
        if (kept < limit)
            result.items.append(entry);
        ++kept;
        // Once the list is full and the expansion known, later entries change nothing.
        if (kept >= limit && kept > kRecentlyClosedCollapsed)
            break;
    }
    result.canExpand = kept > kRecentlyClosedCollapsed;
    return result;
}

QList<RunningAppInfo> lockedBrowserApps(const QList<RunningAppInfo>& runningApps,
                                        const QHash<QString, BrowserProgramAccessSnapshot>& accessByID)
{
    QList<RunningAppInfo> result;
    for (const RunningAppInfo& app : runningApps) {
        if (!app.isRunning)
            continue;
        const auto snapshot = accessByID.constFind(app.id);
        if (snapshot == accessByID.cend() || snapshot->processID != app.pid)
            continue;
        if (!isBrowserKind(snapshot->kind) || snapshot->state == BrowserProgramAccessState::unlocked)
            continue;
        result.append(app);
    }
    return result;
}

double permissionFooterHeight(int tabCount, bool hasLockedBrowsers, ScreenRecordingEffectiveState recording)
{
    if (tabCount == 0)
        return hasLockedBrowsers ? kPermissionFooterHeight : 0;
    if (tabCount > 0)
        return recording == ScreenRecordingEffectiveState::effective ? 0 : kPermissionFooterHeight;
    return 0;
}

std::optional<QString> pageKey(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    const std::optional<QUrl> url = ShortcutKinds::webURL(*address);
    const std::optional<QString> site = hostOfURL(url);
    if (!site)
        return std::nullopt;
    QString path = url->path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return *site + path;
}

std::optional<BrowserTabPreviewTarget> shortcutTab(const ShortcutItem& shortcut, const QList<BrowserTabPreviewTarget>& tabs,
                                                   const std::optional<QString>& defaultBrowserID)
{
    if (shortcut.kind != ShortcutKind::url)
        return std::nullopt;
    const std::optional<QString> wanted = pageKey(shortcut.value);
    if (!wanted)
        return std::nullopt;
    const bool anyBrowser = !defaultBrowserID || defaultBrowserID->trimmed().isEmpty();
    const QString browser = anyBrowser ? QString() : bareBrowserID(*defaultBrowserID);
    const BrowserTabPreviewTarget* best = nullptr;
    for (const BrowserTabPreviewTarget& tab : tabs) {
        if (pageKey(tab.url) != wanted)
            continue;
        if (!anyBrowser && (!tab.bundleIdentifier || bareBrowserID(*tab.bundleIdentifier) != browser))
            continue;
        if (!best || tab.windowID < best->windowID || (tab.windowID == best->windowID && tab.id < best->id))
            best = &tab;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

QSet<QString> openHosts(const QList<BrowserTabPreviewTarget>& tabs)
{
    QSet<QString> hosts;
    for (const BrowserTabPreviewTarget& tab : tabs)
        if (const auto tabHost = host(tab.url))
            hosts.insert(*tabHost);
    return hosts;
}

bool isOpen(const ShortcutItem& shortcut, const QSet<QString>& openHosts)
{
    const std::optional<QString> site = shortcutHost(shortcut);
    if (!site)
        return false;
    for (const QString& open : openHosts)
        if (hostMatches(open, *site))
            return true;
    return false;
}

} // namespace quaymark::WebShortcutPreview
