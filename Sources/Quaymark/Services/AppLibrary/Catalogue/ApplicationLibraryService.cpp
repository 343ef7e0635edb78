#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <vector>
#include <utility>

namespace quaymark {

namespace {
const QString libraryScanKey = QStringLiteral("scan");
const QString libraryCheckKey = QStringLiteral("check");

LaunchpadAppInfo appOf(LaunchpadAppRecord&& record, QImage icon)
{
    LaunchpadAppInfo app;
    app.id = std::move(record.id);
    app.name = std::move(record.name);
    app.bundleIdentifier = std::move(record.bundleIdentifier);
    app.appURL = std::move(record.appURL);
    app.category = std::move(record.category);
    app.installedAt = std::move(record.installedAt);
    app.lastUsedAt = std::move(record.lastUsedAt);
    app.icon = std::move(icon);
    app.searchNames = std::move(record.searchNames);
    return app;
}

bool sameFacts(const LaunchpadAppRecord& record, const LaunchpadAppInfo& app)
{
    return record.id == app.id && record.name == app.name && record.bundleIdentifier == app.bundleIdentifier
        && record.appURL == app.appURL && record.category == app.category && record.installedAt == app.installedAt
        && record.lastUsedAt == app.lastUsedAt && record.searchNames == app.searchNames;
}
} // namespace

ApplicationLibraryService::ApplicationLibraryService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_pool(this)
{
    m_pool.runner = m_environment.runner;
}

ApplicationLibraryService::~ApplicationLibraryService()
{
    // No folder event reaches the service once it is going.
    m_watches.clear();
}

Duration ApplicationLibraryService::now() const
{
    return m_environment.scheduler ? m_environment.scheduler->clock().monotonic() : Duration(0);
}

void ApplicationLibraryService::publishApps(QList<LaunchpadAppInfo> apps)
{
    m_apps = std::move(apps);
    ++m_appsRevision;
    Q_EMIT appsChanged();
}

void ApplicationLibraryService::setLoading(bool loading)
{
    m_isLoading = loading;
    Q_EMIT isLoadingChanged(loading);
}

void ApplicationLibraryService::refreshIfNeeded(bool force)
{
    refresh(force, false);
}

void ApplicationLibraryService::refresh(bool force, bool followChange, std::optional<ScanStart> found)
{
    if (!force) {
        if (m_isLoading)
            return;
        if (!m_apps.isEmpty() && m_lastRefreshAt && now() - *m_lastRefreshAt <= refreshInterval)
            return;
    }
    // A new refresh supersedes the one under way, the icon loading and any check.
    ++m_iconLoadGeneration;
    if (m_iconHooks.iconLoadingReset)
        m_iconHooks.iconLoadingReset(m_iconLoadGeneration);
    m_pool.cancel(libraryCheckKey);
    m_checkToken.reset();
    setLoading(true);
    const auto catalogue = m_environment.catalogue;
    const QuaymarkRuntimeStore* history = m_environment.launchHistory;
    // Other refreshes read every entry again (a program named by TryExec may have come or gone).
    // The memo is handed over, for the scan to patch; it comes back with the scan's result.
    std::shared_ptr<const ApplicationCatalogScan::CatalogueFactsMemo> memo = followChange ? std::move(m_factsMemo) : nullptr;
    m_factsMemo.reset();
    // A scan that follows a change puts what changed in the list published before.
    std::optional<QList<LaunchpadAppInfo>> sortedBefore;
    if (memo && m_sortedIn)
        sortedBefore = m_apps;
    m_refreshToken = m_pool.start<SortedScan>(
        libraryScanKey,
        [catalogue, history, memo = std::move(memo), found = std::move(found), sortedBefore = std::move(sortedBefore),
         sortedIn = m_sortedIn.value_or(QLocale::c()), revision = m_appsRevision, fromScans = m_appsAreScans]() mutable {
            SortedScan scan;
            if (!catalogue)
                return scan;
            scan.followed = memo != nullptr;
            const ApplicationLaunchHistory::LaunchTimes times =
                history ? ApplicationLaunchHistory::load(*history) : ApplicationLaunchHistory::LaunchTimes();
            // A list that scans alone made, after a change of a few entries: their rows alone change.
            if (memo && sortedBefore && found && fromScans) {
                auto own = memo.use_count() == 1 ? std::const_pointer_cast<ApplicationCatalogScan::CatalogueFactsMemo>(memo)
                                                 : std::make_shared<ApplicationCatalogScan::CatalogueFactsMemo>(*memo);
                memo.reset();
                std::optional<ApplicationCatalogScan::FollowedRows> rows =
                    ApplicationCatalogScan::followChangedRows(*catalogue, times, *own, found->entries, *sortedBefore, sortedIn);
                if (rows) {
                    RowPatch patch;
                    patch.removed = std::move(rows->removed);
                    patch.inserted = std::move(rows->inserted);
                    scan.patch = std::move(patch);
                    scan.patchedRevision = revision;
                    sortedBefore.reset();
                    scan.sortedIn = QuaymarkL10n::table().locale();
                    scan.signature = std::move(found->signature);
                    scan.memo = std::move(own);
                    scan.entriesRead = rows->factsRead;
                    scan.changedIDs = std::move(rows->changedIDs);
                    scan.entries = std::move(found->entries);
                    return scan;
                }
                memo = std::move(own);
            }
            std::optional<QList<LaunchpadAppCatalogEntry>> entries;
            std::optional<LaunchpadAppCatalogSignature> signature;
            if (found) {
                entries = std::move(found->entries);
                signature = std::move(found->signature);
            }
            ApplicationCatalogScan::FollowingScan read = ApplicationCatalogScan::scanApplicationCatalog(
                *catalogue, times, std::move(memo), std::move(entries), std::move(signature));
            scan.sortedIn = QuaymarkL10n::table().locale();
            std::optional<std::vector<qsizetype>> keptFrom;
            if (sortedBefore)
                keptFrom = ApplicationCatalogScan::sortByNameAfter(read.snapshot.records, *sortedBefore, sortedIn, read.changedIDs);
            else
                ApplicationCatalogScan::sortByName(read.snapshot.records);
            if (keptFrom) {
                // The rows kept are the list's before in its order: what changed is patched into it.
                RowPatch patch;
                std::vector<char> kept(size_t(sortedBefore->size()), 0);
                for (qsizetype row = 0; row < read.snapshot.records.size(); ++row) {
                    LaunchpadAppRecord& record = read.snapshot.records[row];
                    const qsizetype from = (*keptFrom)[size_t(row)];
                    if (from < 0) {
                        patch.inserted.emplace_back(row, std::move(record));
                        continue;
                    }
                    kept[size_t(from)] = 1;
                    if (!sameFacts(record, sortedBefore->at(from)))
                        patch.updated.emplace_back(row, std::move(record));
                }
                for (qsizetype row = 0; row < sortedBefore->size(); ++row)
                    if (!kept[size_t(row)])
                        patch.removed.push_back(row);
                scan.patch = std::move(patch);
                scan.patchedRevision = revision;
            } else {
                scan.records = std::move(read.snapshot.records);
            }
            // The list is no longer held here, so the one published is changed in place.
            sortedBefore.reset();
            scan.signature = std::move(read.snapshot.signature);
            scan.memo = std::move(read.memo);
            scan.entriesRead = read.factsRead;
            scan.changedIDs = std::move(read.changedIDs);
            scan.entries = std::move(read.entries);
            return scan;
        },
        [this](SortedScan scan) { publishScan(std::move(scan)); });
}

void ApplicationLibraryService::publishScan(SortedScan scan)
{
    if (scan.patch) {
        if (scan.patchedRevision == m_appsRevision) {
            publishPatch(std::move(scan));
            return;
        }
        // The list was published anew meanwhile: the scan, with what it read kept, runs again over it.
        m_factsMemo = std::move(scan.memo);
        m_refreshToken.reset();
        refresh(true, true);
        return;
    }
    // Icons survive a refresh by id. The list mostly keeps its order: its rows before are walked
    // alongside, and looked up by id only past a row out of step. The rows not met go.
    std::optional<QHash<QString, qsizetype>> rowOf;
    std::vector<char> met(size_t(m_apps.size()), 0);
    qsizetype step = 0;
    const auto iconOf = [&](const QString& id) {
        for (qsizetype at = step; at < std::min(step + 4, m_apps.size()); ++at)
            if (m_apps.at(at).id == id) {
                step = at + 1;
                met[size_t(at)] = 1;
                return m_apps.at(at).icon;
            }
        if (!rowOf) {
            rowOf.emplace();
            rowOf->reserve(m_apps.size());
            for (qsizetype at = 0; at < m_apps.size(); ++at)
                rowOf->insert(m_apps.at(at).id, at);
        }
        const auto found = rowOf->constFind(id);
        if (found == rowOf->cend())
            return QImage();
        met[size_t(*found)] = 1;
        return m_apps.at(*found).icon;
    };
    QList<LaunchpadAppInfo> apps;
    apps.reserve(scan.records.size());
    for (LaunchpadAppRecord& record : scan.records) {
        QImage icon = iconOf(record.id);
        apps.append(appOf(std::move(record), std::move(icon)));
    }
    QList<LaunchpadAppInfo> gone;
    for (qsizetype at = 0; at < m_apps.size(); ++at)
        if (!met[size_t(at)])
            gone.append(m_apps.at(at));
    publishApps(std::move(apps));
    finishScan(std::move(scan), gone);
}

void ApplicationLibraryService::publishPatch(SortedScan scan)
{
    RowPatch& patch = *scan.patch;
    // A row put in place keeps the icon of the row of its id it replaces; the rows of ids not put
    // back go.
    QHash<QString, QImage> iconOfRemoved;
    QList<LaunchpadAppInfo> removed;
    if (!patch.removed.empty()) {
        // One pass closes up the rows after the first removed.
        qsizetype kept = patch.removed.front();
        size_t next = 0;
        for (qsizetype row = kept; row < m_apps.size(); ++row) {
            if (next < patch.removed.size() && patch.removed[next] == row) {
                ++next;
                iconOfRemoved.insert(m_apps.at(row).id, m_apps.at(row).icon);
                removed.append(std::move(m_apps[row]));
            } else {
                m_apps[kept++] = std::move(m_apps[row]);
            }
        }
        m_apps.resize(kept);
    }
    QSet<QString> putBack;
    QList<LaunchpadAppInfo> changedRows;
    for (auto& [row, record] : patch.inserted) {
        putBack.insert(record.id);
        QImage icon = iconOfRemoved.value(record.id);
        m_apps.insert(row, appOf(std::move(record), std::move(icon)));
        changedRows.append(m_apps.at(row));
    }
    for (auto& [row, record] : patch.updated) {
        LaunchpadAppInfo& app = m_apps[row];
        app = appOf(std::move(record), std::move(app.icon));
        changedRows.append(app);
    }
    QList<LaunchpadAppInfo> gone;
    for (const LaunchpadAppInfo& app : std::as_const(removed))
        if (!putBack.contains(app.id))
            gone.append(app);
    ++m_appsRevision;
    Q_EMIT appsChanged();
    finishScan(std::move(scan), gone, &changedRows);
}

void ApplicationLibraryService::finishScan(SortedScan scan, const QList<LaunchpadAppInfo>& gone,
                                           const QList<LaunchpadAppInfo>* changedRows)
{
    m_catalogSignature = std::move(scan.signature);
    m_factsMemo = std::move(scan.memo);
    m_sortedIn = std::move(scan.sortedIn);
    m_lastWalk = std::move(scan.entries);
    m_lastScanEntriesRead = scan.entriesRead;
    m_lastRefreshAt = now();
    m_appsAreScans = true;
    setLoading(false);
    m_refreshToken.reset();
    if (scan.followed && m_iconHooks.preloadChangedIcons)
        m_iconHooks.preloadChangedIcons(m_apps, changedRows ? *changedRows : m_apps, scan.changedIDs, gone);
    else
        preloadIcons(m_apps);
    runCheckAskedDuringWork();
}

void ApplicationLibraryService::refreshIfApplicationCatalogChanged()
{
    if (m_isLoading || m_checkToken)
        return;
    if (m_lastCatalogCheckAt && now() - *m_lastCatalogCheckAt <= catalogCheckInterval)
        return;
    startCatalogCheck(false);
}

void ApplicationLibraryService::startCatalogCheck(bool afterFolderEvents)
{
    m_lastCatalogCheckAt = now();
    // The check holds the signature alone while it runs, so it patches it in place; it comes back
    // with the check's result (a refresh that cancels the check publishes one of its own).
    std::optional<LaunchpadAppCatalogSignature> previous = std::exchange(m_catalogSignature, std::nullopt);
    const auto catalogue = m_environment.catalogue;
    std::optional<QList<LaunchpadAppCatalogEntry>> before;
    QStringList changed;
    if (afterFolderEvents && m_lastWalk && !m_changeNeedsWalk && !m_changedEntryPaths.isEmpty()) {
        before = m_lastWalk;
        changed = QStringList(m_changedEntryPaths.cbegin(), m_changedEntryPaths.cend());
    }
    // The check reads every change told so far.
    m_changedEntryPaths.clear();
    m_changeNeedsWalk = false;
    m_checkToken = m_pool.start<CatalogCheck>(
        libraryCheckKey,
        [catalogue, before = std::move(before), changed = std::move(changed), previous = std::move(previous)]() mutable {
            CatalogCheck check;
            check.hadPrevious = previous.has_value();
            if (!catalogue)
                return check;
            if (!before) {
                check.entries = catalogue->entries();
                check.signature = ApplicationCatalogScan::catalogSignature(check.entries);
                check.change = !previous                                  ? CatalogCheck::Change::entries
                               : check.signature == *previous             ? CatalogCheck::Change::none
                               : check.signature.sameIgnoringLastUsed(*previous) ? CatalogCheck::Change::lastUsed
                                                                          : CatalogCheck::Change::entries;
                return check;
            }
            // The signature of the walk before, patched where the entries changed.
            check.entries = catalogue->entriesAfterChanges(*before, changed);
            if (!previous) {
                check.signature = ApplicationCatalogScan::catalogSignature(check.entries);
                return check;
            }
            ApplicationCatalogScan::FollowedWalk followed = ApplicationCatalogScan::followWalk(std::move(*previous), *before, check.entries);
            check.change = followed.change;
            check.signature = std::move(followed.signature);
            return check;
        },
        [this](CatalogCheck current) { finishCatalogCheck(std::move(current)); });
}

void ApplicationLibraryService::finishCatalogCheck(CatalogCheck check)
{
    LaunchpadAppCatalogSignature& current = check.signature;
    m_checkToken.reset();
    m_lastWalk = check.entries;
    if (!check.hadPrevious) {
        refreshIfNeeded(true);
    } else if (check.change == CatalogCheck::Change::none) {
        // Nothing changed.
        m_catalogSignature = std::move(current);
    } else if (check.change == CatalogCheck::Change::lastUsed) {
        m_catalogSignature = current;
        applyLastUsedDates(current);
    } else {
        // The scan takes the entries the check just found, and their signature, rather than walk the folders again.
        refresh(true, true, ScanStart{std::move(check.entries), std::move(current)});
    }
    runCheckAskedDuringWork();
}

void ApplicationLibraryService::refreshAfterUninstalling(const LaunchpadAppInfo& app)
{
    const QString path = standardizedPath(app.appURL);
    // Whether the entry is gone is asked off the main thread.
    PoolResult::post<bool>(
        this, m_environment.runner, [path] { return QFileInfo::exists(path); },
        [this, path](bool exists) {
            if (!exists) {
                QStringList ids;
                for (const LaunchpadAppInfo& listed : std::as_const(m_apps))
                    if (standardizedPath(listed.appURL) == path && !ids.contains(listed.id))
                        ids << listed.id;
                if (!ids.isEmpty()) {
                    QList<LaunchpadAppInfo> kept;
                    for (const LaunchpadAppInfo& listed : std::as_const(m_apps))
                        if (!ids.contains(listed.id))
                            kept.append(listed);
                    publishApps(std::move(kept));
                    m_appsAreScans = false;
                    if (m_iconHooks.iconsForgotten)
                        m_iconHooks.iconsForgotten(ids);
                }
            }
            refreshIfNeeded(true);
        });
}

void ApplicationLibraryService::updateLastUsedAt(const LaunchpadAppInfo& app)
{
    const QDateTime date = m_environment.scheduler ? m_environment.scheduler->clock().now() : QDateTime::currentDateTimeUtc();
    QList<LaunchpadAppInfo> apps = m_apps;
    for (LaunchpadAppInfo& listed : apps)
        if (listed.id == app.id)
            listed.lastUsedAt = ApplicationCatalogScan::newestDate(listed.lastUsedAt, date);
    publishApps(std::move(apps));
    m_appsAreScans = false;
}

void ApplicationLibraryService::applyLastUsedDates(const LaunchpadAppCatalogSignature& signature)
{
    QHash<QString, QDateTime> byPath;
    for (const LaunchpadAppSignature& entry : signature.apps)
        if (entry.lastUsedAt && !byPath.contains(entry.path))
            byPath.insert(entry.path, *entry.lastUsedAt);
    QList<LaunchpadAppInfo> apps = m_apps;
    bool changed = false;
    for (LaunchpadAppInfo& app : apps) {
        const auto found = byPath.constFind(standardizedPath(app.appURL));
        const std::optional<QDateTime> date =
            ApplicationCatalogScan::newestDate(app.lastUsedAt, found == byPath.constEnd() ? std::nullopt : std::optional(*found));
        if (date == app.lastUsedAt)
            continue;
        app.lastUsedAt = date;
        changed = true;
    }
    if (changed) {
        publishApps(std::move(apps));
        m_appsAreScans = false;
    }
}

void ApplicationLibraryService::preloadIcons(const QList<LaunchpadAppInfo>& apps)
{
    if (m_iconHooks.preloadIcons)
        m_iconHooks.preloadIcons(apps);
}

void ApplicationLibraryService::setIcons(const QHash<QString, QImage>& iconsByID)
{
    // Few icons (those of a change): each row's id is compared with theirs in turn, not hashed.
    constexpr qsizetype fewIcons = 8;
    const bool few = iconsByID.size() <= fewIcons;
    std::vector<std::pair<QStringView, const QImage*>> given;
    if (few) {
        for (auto icon = iconsByID.cbegin(); icon != iconsByID.cend(); ++icon)
            if (!icon->isNull())
                given.emplace_back(icon.key(), &*icon);
        if (given.empty())
            return;
    }
    const auto iconOf = [&](const QString& id) -> const QImage* {
        if (few) {
            for (const auto& [key, icon] : given)
                if (key == id)
                    return icon;
            return nullptr;
        }
        const auto icon = iconsByID.constFind(id);
        return icon == iconsByID.constEnd() || icon->isNull() ? nullptr : &*icon;
    };
    // In place: the rows without a new icon are not copied.
    bool changed = false;
    for (qsizetype at = 0; at < m_apps.size(); ++at) {
        if (const QImage* icon = iconOf(m_apps.at(at).id)) {
            m_apps[at].icon = *icon;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT appsChanged();
}

QStringList ApplicationLibraryService::catalogueWatchFolders(const QStringList& roots)
{
    QStringList folders;
    for (const QString& root : roots) {
        QString folder = QDir::cleanPath(root);
        while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
            const QString parent = QFileInfo(folder).path();
            folder = parent == folder ? QString() : parent;
        }
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

void ApplicationLibraryService::startWatchingCatalogue()
{
    if (!m_environment.fileEvents || !m_environment.catalogue || m_watchStarted)
        return;
    m_watchStarted = true;
    for (const QString& root : m_environment.catalogue->roots())
        if (const QString clean = QDir::cleanPath(root); !m_catalogueRoots.contains(clean))
            m_catalogueRoots.append(clean);
    updateCatalogueWatches();
}

void ApplicationLibraryService::updateCatalogueWatches()
{
    if (m_watchUpdateRunning) {
        m_watchUpdateAgain = true;
        return;
    }
    m_watchUpdateRunning = true;
    // The watches keep their backend alive: a set never delivered (the service went first) ends
    // its watches before the backend can go.
    struct WatchSet {
        std::shared_ptr<platform::FileEvents> backend;
        QStringList folders;
        std::map<QString, std::unique_ptr<platform::FileEvents::Watch>> made;
    };
    using Watches = std::shared_ptr<WatchSet>;
    const auto fileEvents = m_environment.fileEvents;
    const QStringList roots = m_catalogueRoots;
    QSet<QString> held;
    for (const auto& [folder, watch] : m_watches)
        held.insert(folder);
    // Each event comes on the backend's thread and is handed to the main thread, where the
    // service may be gone meanwhile.
    const platform::FileEvents::Handler handler = [guard = QPointer(this)](const platform::FileEvents::Event& event) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, folder = event.path, gone = event.isGone, overflow = event.isOverflow, names = event.touchedNames] {
                if (guard)
                    guard->noteCatalogueWatchEvent(folder, gone, overflow, names);
            },
            Qt::QueuedConnection);
    };
    PoolResult::post<Watches>(
        this, m_environment.runner,
        [fileEvents, roots, held, handler] {
            auto set = std::make_shared<WatchSet>();
            set->backend = fileEvents;
            // A folder that appears while its parent's watch is being made is seen by the next
            // round; the rounds end once the folders hold still (a path is only so deep).
            for (int round = 0; round < 256; ++round) {
                set->folders = catalogueWatchFolders(roots);
                for (const QString& folder : std::as_const(set->folders))
                    if (!held.contains(folder) && !set->made.contains(folder)) {
                        // A root's watch also hears an entry written in place.
                        auto watch = roots.contains(folder) ? fileEvents->watchFolderAndEntries(folder, handler)
                                                            : fileEvents->watch(folder, handler);
                        if (watch)
                            set->made.emplace(folder, std::move(watch));
                    }
                if (catalogueWatchFolders(roots) == set->folders)
                    break;
            }
            return set;
        },
        [this](Watches set) {
            m_watchUpdateRunning = false;
            for (auto it = m_watches.begin(); it != m_watches.end();)
                it = set->folders.contains(it->first) ? std::next(it) : m_watches.erase(it);
            for (auto& [folder, watch] : set->made)
                if (set->folders.contains(folder))
                    m_watches.try_emplace(folder, std::move(watch));
            QSet<QString> watchedRoots;
            for (const QString& root : std::as_const(m_catalogueRoots))
                if (m_watches.contains(root))
                    watchedRoots.insert(root);
            // A root watched only now may hold entries written before its watch: one check.
            const bool rootAppeared = m_watchesArmed && !(watchedRoots - m_watchedRoots).isEmpty();
            m_watchedRoots = std::move(watchedRoots);
            m_watchesArmed = true;
            if (rootAppeared) {
                m_changeNeedsWalk = true;
                noteCatalogueFolderEvent();
            }
            if (std::exchange(m_watchUpdateAgain, false))
                updateCatalogueWatches();
        });
}

void ApplicationLibraryService::noteCatalogueWatchEvent(const QString& folder, bool gone, bool overflow,
                                                        const QStringList& touchedNames)
{
    // A watch that reports its folder gone reports nothing more.
    if (gone)
        m_watches.erase(folder);
    if (m_watchedRoots.contains(folder) || overflow) {
        if (gone || overflow || touchedNames.isEmpty() || m_changedEntryPaths.size() + touchedNames.size() > maximumChangedEntries) {
            m_changeNeedsWalk = true;
            m_changedEntryPaths.clear();
        } else if (!m_changeNeedsWalk) {
            for (const QString& name : touchedNames)
                m_changedEntryPaths.insert(folder + u'/' + name);
        }
        noteCatalogueFolderEvent();
    }
    // A root not watched yet may have appeared below a watched folder; a gone one is awaited again.
    if (gone || overflow || m_watchedRoots.size() < m_catalogueRoots.size())
        updateCatalogueWatches();
}

void ApplicationLibraryService::noteCatalogueFolderEvent()
{
    if (m_folderEventPending)
        return;
    m_folderEventPending = true;
    if (!m_environment.scheduler) {
        runFolderEventCheck();
        return;
    }
    m_environment.scheduler->after(folderEventCheckDelay, this, [this] { runFolderEventCheck(); });
}

void ApplicationLibraryService::runFolderEventCheck()
{
    m_folderEventPending = false;
    // A scan or check under way may have read the folder before the change: one check follows it.
    if (m_isLoading || m_checkToken) {
        m_checkAfterCurrentWork = true;
        return;
    }
    startCatalogCheck(true);
}

void ApplicationLibraryService::runCheckAskedDuringWork()
{
    if (!m_checkAfterCurrentWork || m_isLoading || m_checkToken)
        return;
    m_checkAfterCurrentWork = false;
    startCatalogCheck(true);
}

} // namespace quaymark
