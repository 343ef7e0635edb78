#include "Stores/AppState/AppState.hpp"

#include "Foundation/CoalescedRefresh.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Browsers/Favicons/BrowserFaviconLookup.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/Browsers/Favicons/BrowserTabFaviconMaps.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace quaymark {

namespace app_state_favicon_refresh_detail {

constexpr int settleDelayMilliseconds = 180;
constexpr int storageDelayMilliseconds = 220;
constexpr Duration fallbackDelay = seconds(1.8);
constexpr Duration expiryDelay = seconds(20);

const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString diaBundleIdentifier = QStringLiteral("company.thebrowser.dia");

QString faviconFolderKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// One lookup per browser: its context and the keys queued for it.
struct FaviconLookupGroup {
    GenericTabIconContext context;
    QList<BrowserTabFaviconKey> keys;
};

} // namespace app_state_favicon_refresh_detail

namespace app_state_favicon_refresh_detail {

// The windows of both maps whose observations can differ: those that changed, came or went, and
// those holding a tab whose loading mark changed. Windows equal in both give equal observations,
// which change nothing, so only these are observed.
template <class Key, class Window>
std::pair<QHash<Key, Window>, QHash<Key, Window>> changedWindows(const QHash<Key, Window>& previous, const QHash<Key, Window>& next,
                                                                 const QSet<QString>& previousLoading, const QSet<QString>& nextLoading)
{
    QSet<QString> loadingChanged = previousLoading;
    loadingChanged.unite(nextLoading);
    QSet<QString> unchangedLoading = previousLoading;
    unchangedLoading.intersect(nextLoading);
    loadingChanged.subtract(unchangedLoading);
    const auto holdsChangedLoading = [&](const Window& window) {
        if (loadingChanged.isEmpty())
            return false;
        for (const auto& tab : window.tabs)
            if (loadingChanged.contains(tab.id))
                return true;
        if constexpr (requires { window.singleTab; })
            return window.singleTab && loadingChanged.contains(window.singleTab->id);
        return false;
    };
    std::pair<QHash<Key, Window>, QHash<Key, Window>> result;
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        const auto before = previous.constFind(it.key());
        if (before == previous.cend() || !(*before == it.value()) || holdsChangedLoading(it.value())) {
            result.second.insert(it.key(), it.value());
            if (before != previous.cend())
                result.first.insert(it.key(), *before);
        }
    }
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (!next.contains(it.key()))
            result.first.insert(it.key(), it.value());
    }
    return result;
}

} // namespace app_state_favicon_refresh_detail

void AppState::noteChromeTabMapWillChange(const QHash<QString, ChromeWindowTabsInfo>& next, const QSet<QString>& nextLoadingTabIDs)
{
    const auto [before, after] = app_state_favicon_refresh_detail::changedWindows(
        m_tabs.chromeTabsByChromeWindowID, next, m_tabs.chromeLoadingTabIDs, nextLoadingTabIDs);
    handleBrowserFaviconObservationChanges(
        BrowserFaviconObservationPolicy::changes(BrowserTabFaviconMaps::chromeObservations(before, m_tabs.chromeLoadingTabIDs),
                                                 BrowserTabFaviconMaps::chromeObservations(after, nextLoadingTabIDs)));
}

void AppState::noteGenericTabMapWillChange(const QHash<quint32, GenericWindowTabsInfo>& next,
                                           const QSet<QString>& nextDiaLoadingTabIDs)
{
    const auto [before, after] = app_state_favicon_refresh_detail::changedWindows(
        m_tabs.genericTabsByWindowID, next, m_tabs.diaLoadingTabIDs, nextDiaLoadingTabIDs);
    handleBrowserFaviconObservationChanges(
        BrowserFaviconObservationPolicy::changes(BrowserTabFaviconMaps::genericObservations(before, m_tabs.diaLoadingTabIDs),
                                                 BrowserTabFaviconMaps::genericObservations(after, nextDiaLoadingTabIDs)));
}

void AppState::handleBrowserFaviconObservationChanges(const BrowserFaviconObservationChanges& changes)
{
    using namespace app_state_favicon_refresh_detail;
    if (changes.changedKeys.isEmpty() && changes.settledKeys.isEmpty())
        return;
    for (const BrowserTabFaviconKey& key : changes.changedKeys)
        queueObservedBrowserFavicon(key, changes.loadingUnknownKeys.contains(key));
    // A key in both sets (a tab that appeared loaded) is ready at once.
    for (const BrowserTabFaviconKey& key : changes.settledKeys)
        markBrowserFaviconReady(key);
    updateBrowserFaviconDirectoryMonitor();
    scheduleBrowserFaviconExpiry();
    if (!changes.settledKeys.isEmpty())
        scheduleBrowserFaviconRefresh(settleDelayMilliseconds);
    // After the normal pass: scheduling that one cancels a waiting fallback.
    for (const PendingBrowserFaviconRefresh& entry : std::as_const(m_tabs.pendingBrowserFaviconRefreshes)) {
        if (entry.allowsTimedFallback && !entry.fallbackAttempted) {
            scheduleBrowserFaviconFallback();
            break;
        }
    }
}

void AppState::requestBrowserFaviconRefresh(const GenericTabInfo& tab)
{
    using app_state_favicon_refresh_detail::diaBundleIdentifier;
    const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
    if (!key)
        return;
    BrowserFaviconObservationChanges changes;
    changes.changedKeys.insert(*key);
    if (tab.bundleIdentifier->compare(diaBundleIdentifier, Qt::CaseInsensitive) != 0)
        changes.loadingUnknownKeys.insert(*key);
    handleBrowserFaviconObservationChanges(changes);
}

void AppState::requestActiveBrowserFaviconRefresh(const RunningAppInfo& app)
{
    using app_state_favicon_refresh_detail::chromeBundleIdentifier;
    if (app.bundleIdentifier == chromeBundleIdentifier) {
        for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
            for (const ChromeTabInfo& tab : window.tabs) {
                if (!tab.isActive)
                    continue;
                if (const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab)) {
                    BrowserFaviconObservationChanges changes;
                    changes.changedKeys.insert(*key);
                    handleBrowserFaviconObservationChanges(changes);
                }
                return;
            }
        }
    }
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        if (window.ownerPID != app.pid)
            continue;
        for (const GenericTabInfo& tab : BrowserTabFaviconMaps::allGenericTabs(window)) {
            if (tab.isSelected) {
                requestBrowserFaviconRefresh(tab);
                return;
            }
        }
    }
}

void AppState::updateBrowserFaviconDirectoryMonitor()
{
    using namespace app_state_favicon_refresh_detail;
    const quint64 generation = ++m_tasks->browserFaviconMonitorGeneration;
    QHash<QString, GenericTabIconContext> contextsByID;
    for (const PendingBrowserFaviconRefresh& entry : std::as_const(m_tabs.pendingBrowserFaviconRefreshes))
        contextsByID.insert(entry.context.cacheID, entry.context);
    if (contextsByID.isEmpty()) {
        if (m_tasks->browserFaviconDirectoryMonitor)
            m_tasks->browserFaviconDirectoryMonitor->stop();
        m_tasks->isWatchingBrowserFavicons = false;
        return;
    }
    const std::shared_ptr<BrowserFaviconLookup> lookup = m_env.browserFaviconRefreshService;
    if (!lookup || !m_env.fileEvents)
        return;
    using FolderIDs = QHash<QString, QSet<QString>>;
    CoalescedRefresh::runDetached(
        this,
        [lookup, contexts = contextsByID.values()] {
            FolderIDs idsByFolder;
            for (const GenericTabIconContext& context : contexts) {
                for (const QString& folder : lookup->profileFolders(context))
                    idsByFolder[faviconFolderKey(folder)].insert(context.cacheID);
            }
            return idsByFolder;
        },
        [this, generation](FolderIDs idsByFolder) {
            if (generation != m_tasks->browserFaviconMonitorGeneration || m_tabs.pendingBrowserFaviconRefreshes.isEmpty())
                return;
            auto& monitor = m_tasks->browserFaviconDirectoryMonitor;
            if (!monitor)
                monitor = std::make_unique<BrowserFaviconDirectoryMonitor>(m_env.fileEvents);
            const QStringList folders = idsByFolder.keys();
            const QPointer<AppState> self(this);
            // Runs on the monitor's queue: only the captured map is read there.
            monitor->update(folders, [self, idsByFolder = std::move(idsByFolder)](const QString& folder) {
                const QSet<QString> ids = idsByFolder.value(faviconFolderKey(folder));
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, ids] {
                        if (self)
                            self->handleBrowserFaviconStorageChange(ids);
                    },
                    Qt::QueuedConnection);
            });
            m_tasks->isWatchingBrowserFavicons = true;
        });
}

void AppState::handleBrowserFaviconStorageChange(const QSet<QString>& contextIDs)
{
    using app_state_favicon_refresh_detail::storageDelayMilliseconds;
    if (contextIDs.isEmpty())
        return;
    const QDateTime expiresAt = now().addMSecs(PendingBrowserFaviconRefreshPolicy::lifetime.count());
    bool changed = false;
    for (PendingBrowserFaviconRefresh& entry : m_tabs.pendingBrowserFaviconRefreshes) {
        if (!contextIDs.contains(entry.context.cacheID))
            continue;
        entry.isReady = true;
        entry.fallbackAttempted = false;
        entry.expiresAt = expiresAt;
        changed = true;
    }
    if (!changed)
        return;
    scheduleBrowserFaviconExpiry();
    scheduleBrowserFaviconRefresh(storageDelayMilliseconds);
}

void AppState::scheduleBrowserFaviconRefresh(int milliseconds)
{
    Scheduler* scheduler = m_env.scheduler;
    m_tasks->browserFaviconFallback.cancel();
    m_tasks->browserFaviconRefresh =
        ScheduledTask(scheduler, scheduler->after(Duration(milliseconds), this, [this] { refreshPendingBrowserFavicons(false); }));
}

void AppState::scheduleBrowserFaviconFallback()
{
    Scheduler* scheduler = m_env.scheduler;
    m_tasks->browserFaviconFallback = ScheduledTask(
        scheduler, scheduler->after(app_state_favicon_refresh_detail::fallbackDelay, this, [this] { refreshPendingBrowserFavicons(true); }));
}

void AppState::scheduleBrowserFaviconExpiry()
{
    Scheduler* scheduler = m_env.scheduler;
    m_tasks->browserFaviconExpiry = ScheduledTask(
        scheduler, scheduler->after(app_state_favicon_refresh_detail::expiryDelay, this, [this] { prunePendingBrowserFaviconRefreshes(); }));
}

void AppState::refreshPendingBrowserFavicons(bool isFallback)
{
    using app_state_favicon_refresh_detail::FaviconLookupGroup;
    if (!isFallback)
        m_tasks->browserFaviconFallback.cancel();
    // Drops the expired entries; a fallback pass marks the ones it reads tried.
    const QList<BrowserTabFaviconKey> eligible = selectPendingBrowserFavicons(isFallback);
    if (eligible.isEmpty()) {
        if (m_tabs.pendingBrowserFaviconRefreshes.isEmpty() && m_tasks->browserFaviconDirectoryMonitor) {
            m_tasks->browserFaviconDirectoryMonitor->stop();
            m_tasks->isWatchingBrowserFavicons = false;
        }
        return;
    }
    const quint64 generation = ++m_tasks->browserFaviconRefreshGeneration;
    // One lookup per browser, and one more for its private tabs: their context is marked private,
    // so that none of their addresses is ever asked of the web.
    QHash<std::pair<QString, bool>, FaviconLookupGroup> groups;
    for (const BrowserTabFaviconKey& key : eligible) {
        const PendingBrowserFaviconRefresh entry = m_tabs.pendingBrowserFaviconRefreshes.value(key);
        FaviconLookupGroup& group = groups[{entry.context.cacheID, key.isPrivate}];
        if (group.keys.isEmpty()) {
            group.context = entry.context;
            group.context.isPrivate = key.isPrivate;
        }
        group.keys.append(key);
    }
    using Found = QHash<BrowserTabFaviconKey, QByteArray>;
    CoalescedRefresh::runDetached(
        this,
        [lookup = m_env.browserFaviconRefreshService, groups = groups.values()] {
            Found found;
            if (!lookup)
                return found;
            for (const FaviconLookupGroup& group : groups) {
                QStringList urls;
                for (const BrowserTabFaviconKey& key : group.keys)
                    urls.append(key.normalizedURL);
                const QHash<QString, QByteArray> answers = lookup->iconDataByURL(urls, group.context, true);
                for (const BrowserTabFaviconKey& key : group.keys) {
                    const auto answer = answers.constFind(key.normalizedURL);
                    // A miss is answered with the browser's own icon: that is no favicon.
                    if (answer == answers.constEnd() || answer->isEmpty() || *answer == group.context.fallbackIconData)
                        continue;
                    found.insert(key, *answer);
                }
            }
            return found;
        },
        [this, generation](const Found& found) { finishBrowserFaviconPass(generation, found); });
}

void AppState::finishBrowserFaviconPass(quint64 generation, const QHash<BrowserTabFaviconKey, QByteArray>& found)
{
    if (generation != m_tasks->browserFaviconRefreshGeneration)
        return;
    ++m_tasks->finishedBrowserFaviconPasses;
    for (auto icon = found.constBegin(); icon != found.constEnd(); ++icon)
        finishPendingBrowserFavicon(icon.key());
    if (!found.isEmpty()) {
        // A found icon replaces whatever the tab showed.
        applyCachedBrowserTabFavicons(found, true);
        scheduleBrowserTabFaviconSync();
    }
    prunePendingBrowserFaviconRefreshes();
    if (hasBrowserFaviconFallbackCandidate())
        scheduleBrowserFaviconFallback();
}

bool AppState::hasBrowserFaviconFallbackCandidate() const
{
    for (const PendingBrowserFaviconRefresh& entry : std::as_const(m_tabs.pendingBrowserFaviconRefreshes)) {
        if ((entry.isReady || entry.allowsTimedFallback) && !entry.fallbackAttempted)
            return true;
    }
    return false;
}

void AppState::prunePendingBrowserFaviconRefreshes()
{
    auto& queue = m_tabs.pendingBrowserFaviconRefreshes;
    const QList<BrowserTabFaviconKey> before = queue.keys();
    pruneExpiredBrowserFaviconRefreshes();
    if (!queue.isEmpty())
        PendingBrowserFaviconRefreshPolicy::keepPresent(queue, publishedBrowserFaviconKeys());
    if (queue.isEmpty())
        stopBrowserFaviconRefreshRuntime();
    else if (queue.size() != before.size())
        updateBrowserFaviconDirectoryMonitor(); // only removals happen here
}

void AppState::stopBrowserFaviconRefreshRuntime()
{
    ++m_tasks->browserFaviconRefreshGeneration;
    ++m_tasks->browserFaviconMonitorGeneration;
    m_tasks->browserFaviconRefresh.cancel();
    m_tasks->browserFaviconFallback.cancel();
    m_tasks->browserFaviconExpiry.cancel();
    if (m_tasks->browserFaviconDirectoryMonitor && m_tasks->isWatchingBrowserFavicons)
        m_tasks->browserFaviconDirectoryMonitor->stop();
    m_tasks->isWatchingBrowserFavicons = false;
}

AppState::BrowserFaviconRuntimeStatus AppState::browserFaviconRuntimeStatus() const
{
    return BrowserFaviconRuntimeStatus{m_tasks->browserFaviconRefresh.isPending(), m_tasks->browserFaviconFallback.isPending(),
                                       m_tasks->browserFaviconExpiry.isPending(), m_tasks->isWatchingBrowserFavicons,
                                       m_tasks->finishedBrowserFaviconPasses};
}

void AppState::applyCachedBrowserTabFavicons(const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey, bool replacesExisting)
{
    if (dataByKey.isEmpty())
        return;
    // Chrome first, then the other browsers; a map no tab of which changed is not republished.
    QHash<QString, ChromeWindowTabsInfo> chrome = m_tabs.chromeTabsByChromeWindowID;
    if (BrowserTabFaviconMaps::applyToChromeTabs(chrome, dataByKey, replacesExisting))
        setChromeTabsByChromeWindowID(std::move(chrome));
    QHash<quint32, GenericWindowTabsInfo> generic = m_tabs.genericTabsByWindowID;
    if (BrowserTabFaviconMaps::applyToGenericTabs(generic, dataByKey, replacesExisting))
        setGenericTabsByWindowID(std::move(generic));
}

void AppState::scheduleBrowserTabFaviconSync()
{
    const bool enabled = !m_env.configuration
        || m_env.configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.browserModuleEnabled; });
    const quint64 generation = ++m_tasks->browserTabFaviconSyncGeneration;
    if (!enabled || !m_env.seams.tabPreviews) {
        m_tasks->browserTabFaviconSync.cancel();
        return;
    }
    runBrowserTabFaviconSync(m_tasks->browserTabFaviconSync.start(), generation);
}

QCoro::Task<void> AppState::runBrowserTabFaviconSync(TaskSlot::Token token, quint64 generation)
{
    struct Entry {
        BrowserTabFaviconKey key;
        QByteArray data;
        BrowserTabFaviconSource source;
        QString title;
    };
    // Private tabs stay out entirely: their addresses, titles and icons never reach the cache,
    // which keeps its favicons on disk.
    QList<Entry> entries;
    QSet<BrowserTabFaviconKey> keys;
    for (const ChromeWindowTabsInfo& window : std::as_const(m_tabs.chromeTabsByChromeWindowID)) {
        for (const ChromeTabInfo& tab : window.tabs) {
            const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
            if (!key || key->isPrivate)
                continue;
            keys.insert(*key);
            if (tab.faviconData)
                entries.append({*key, *tab.faviconData, BrowserTabFaviconSource::browserDatabase, tab.title});
        }
    }
    for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
        for (const GenericTabInfo& tab : BrowserTabFaviconMaps::allGenericTabs(window)) {
            const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
            if (!key || key->isPrivate || window.isPrivate)
                continue;
            keys.insert(*key);
            if (tab.iconData && !tab.iconIsFallback) {
                const BrowserTabFaviconSource source = tab.bundleIdentifier == QLatin1String("com.apple.Safari")
                    ? BrowserTabFaviconSource::network
                    : BrowserTabFaviconSource::browserDatabase;
                entries.append({*key, *tab.iconData, source, tab.title});
            }
        }
    }
    const std::shared_ptr<TabPreviewSeam> cache = m_env.seams.tabPreviews;
    const QPointer<AppState> self(this);
    const auto isCurrent = [&] {
        return !token.isCancelled() && self && generation == self->m_tasks->browserTabFaviconSyncGeneration;
    };
    co_await cache->ensureCacheIndexLoaded();
    if (!isCurrent())
        co_return;
    for (const Entry& entry : std::as_const(entries))
        co_await cache->storeFavicon(entry.data, entry.key, entry.source, entry.title);
    const QHash<BrowserTabFaviconKey, QByteArray> cached = co_await cache->favicons(keys.values());
    if (!isCurrent())
        co_return;
    applyCachedBrowserTabFavicons(cached, false);
    m_tasks->browserTabFaviconSync.clear(token);
}

} // namespace quaymark
