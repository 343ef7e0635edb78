#pragma once

#include "Foundation/PoolResult.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Platform/System/FileEvents.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"
#include "Services/AppLibrary/Catalogue/LaunchpadAppCatalogSignature.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quaymark {

class QuaymarkRuntimeStore;

// The catalogue of installed applications, published sorted by name. Scans and checks run off
// the main thread and their late results are dropped; a plain refresh scans at most once per
// refreshInterval while the list is not empty, the cheap check at most once per
// catalogCheckInterval; changes in the catalogue's folders ask for a check. Main thread only.
class ApplicationLibraryService final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration refreshInterval{300'000};
    static constexpr Duration catalogCheckInterval{30'000};
    // Events in the watched folders within this time make one check.
    static constexpr Duration folderEventCheckDelay{2'000};
    // Entries told changed before one check at most; past them the check walks the folders.
    static constexpr qsizetype maximumChangedEntries = 1024;

    struct Environment {
        std::shared_ptr<const platform::ApplicationCatalogueSource> catalogue;
        Scheduler* scheduler = nullptr;                 // its clock dates uses and paces refreshes
        const QuaymarkRuntimeStore* launchHistory = nullptr; // none: no launch history is read
        std::shared_ptr<platform::FileEvents> fileEvents;    // none: the folders are not watched
        PoolResult::Runner runner;                      // where scans run; empty: the global pool
    };

    // Where the icon work of another service plugs in: called after each publication with the new
    // list, at every refresh start with the raised generation, and with the ids an uninstall removed.
    struct IconHooks {
        std::function<void(const QList<LaunchpadAppInfo>& apps)> preloadIcons;
        std::function<void(quint64 generation)> iconLoadingReset;
        std::function<void(const QStringList& ids)> iconsForgotten;
        // After a refresh that followed a change of the catalogue, in place of preloadIcons: the
        // new list, its rows the refresh put in or changed (after a scan that was not patched into
        // the list, all), the ids of the applications whose entries were read anew (new or
        // changed) and the rows of the list before that it no longer has; the others' icons
        // stand. Empty: preloadIcons.
        std::function<void(const QList<LaunchpadAppInfo>& apps, const QList<LaunchpadAppInfo>& changedRows,
                           const QSet<QString>& changedIDs, const QList<LaunchpadAppInfo>& gone)>
            preloadChangedIcons;
    };

    explicit ApplicationLibraryService(Environment environment, QObject* parent = nullptr);
    ~ApplicationLibraryService() override;

    const QList<LaunchpadAppInfo>& apps() const { return m_apps; }
    bool isLoading() const { return m_isLoading; }
    // A refresh runs (its scan has not published yet).
    bool hasRefreshTask() const { return m_refreshToken.has_value(); }
    bool hasCatalogCheckTask() const { return m_checkToken.has_value(); }
    quint64 iconLoadGeneration() const { return m_iconLoadGeneration; }
    const std::optional<LaunchpadAppCatalogSignature>& catalogSignature() const { return m_catalogSignature; }
    // The entries whose facts the last published scan read (the others came from the scan before).
    qsizetype lastScanEntriesRead() const { return m_lastScanEntriesRead; }

    void refreshIfNeeded(bool force);
    void refreshIfApplicationCatalogChanged();
    // Removes the application at once when its entry is gone, then rescans.
    void refreshAfterUninstalling(const LaunchpadAppInfo& app);
    // Raises the application's last-used date to now and republishes.
    void updateLastUsedAt(const LaunchpadAppInfo& app);
    // Raises last-used dates from a signature by path; publishes only when one moved.
    void applyLastUsedDates(const LaunchpadAppCatalogSignature& signature);

    void setIconHooks(IconHooks hooks) { m_iconHooks = std::move(hooks); }
    // Hands the list to the icon hook.
    void preloadIcons(const QList<LaunchpadAppInfo>& apps);
    // Puts loaded icons on the published values (by id) in one publication.
    void setIcons(const QHash<QString, QImage>& iconsByID);

    // The catalogue's folders are watched from now on (once the watches are made off the main
    // thread). A folder missing then is awaited through the nearest folder above it that exists,
    // and watched, and checked once, when it appears; one that goes is awaited again.
    void startWatchingCatalogue();
    // The folders that watch these roots: each root that is a folder, else the nearest existing
    // folder above it; each once, in the roots' order.
    static QStringList catalogueWatchFolders(const QStringList& roots);

Q_SIGNALS:
    void appsChanged();
    void isLoadingChanged(bool isLoading);

private:
    // The published list's change after a scan that kept the others' rows in their order.
    struct RowPatch {
        std::vector<qsizetype> removed; // rows of the list before, ascending
        std::vector<std::pair<qsizetype, LaunchpadAppRecord>> inserted; // rows of the list after, ascending
        std::vector<std::pair<qsizetype, LaunchpadAppRecord>> updated;  // kept rows (after) whose facts or dates moved
    };
    struct SortedScan {
        QList<LaunchpadAppRecord> records; // sorted by name
        LaunchpadAppCatalogSignature signature;
        std::shared_ptr<const ApplicationCatalogScan::CatalogueFactsMemo> memo;
        qsizetype entriesRead = 0;
        QSet<QString> changedIDs;
        bool followed = false; // read only the entries changed since the scan before
        QList<LaunchpadAppCatalogEntry> entries; // as its walk found them
        QLocale sortedIn; // the locale of the names' order
        // In place of the records, for the list published as `patchedRevision`.
        std::optional<RowPatch> patch;
        quint64 patchedRevision = 0;
    };
    // What a check's walk found, in its order, and their signature.
    struct ScanStart {
        QList<LaunchpadAppCatalogEntry> entries;
        LaunchpadAppCatalogSignature signature;
    };
    // A forced refresh that follows a change the check found reads only the changed entries, of
    // those the check's walk found.
    void refresh(bool force, bool followChange, std::optional<ScanStart> found = std::nullopt);
    struct CatalogCheck {
        using Change = ApplicationCatalogScan::WalkChange;
        LaunchpadAppCatalogSignature signature;
        QList<LaunchpadAppCatalogEntry> entries; // in the walk's order
        bool hadPrevious = false; // a signature was published before the check
        Change change = Change::entries; // against what was published
    };
    void publishApps(QList<LaunchpadAppInfo> apps);
    void setLoading(bool loading);
    void publishScan(SortedScan scan);
    void publishPatch(SortedScan scan);
    // What every publication of a scan does after the list: the scan's state kept, the icons told.
    // `changedRows`: the rows a patch put in or changed; none: every row.
    void finishScan(SortedScan scan, const QList<LaunchpadAppInfo>& gone, const QList<LaunchpadAppInfo>* changedRows = nullptr);
    // After folder events that named every changed entry, the check looks at those entries alone
    // (over the last walk's); otherwise it walks the folders.
    void startCatalogCheck(bool afterFolderEvents);
    void finishCatalogCheck(CatalogCheck check);
    void noteCatalogueFolderEvent();
    void updateCatalogueWatches();
    void noteCatalogueWatchEvent(const QString& folder, bool gone, bool overflow, const QStringList& touchedNames);
    void runFolderEventCheck();
    void runCheckAskedDuringWork();
    Duration now() const;

    Environment m_environment;
    PoolResult m_pool;
    IconHooks m_iconHooks;
    QList<LaunchpadAppInfo> m_apps;
    quint64 m_appsRevision = 0; // raised by each publication of other rows
    bool m_appsAreScans = false; // the list is a scan's as it published it (no row changed since but icons)
    bool m_isLoading = false;
    std::optional<Duration> m_lastRefreshAt;
    std::optional<quint64> m_refreshToken;
    std::optional<quint64> m_checkToken;
    quint64 m_iconLoadGeneration = 0;
    std::optional<LaunchpadAppCatalogSignature> m_catalogSignature;
    // What the last published scan read; none before the first.
    std::shared_ptr<const ApplicationCatalogScan::CatalogueFactsMemo> m_factsMemo;
    std::optional<QLocale> m_sortedIn; // the locale the published list is sorted for; none before the first scan
    qsizetype m_lastScanEntriesRead = 0;
    std::optional<Duration> m_lastCatalogCheckAt;
    // A folder event waits out its delay, or asked for a check while a scan or check ran.
    bool m_folderEventPending = false;
    bool m_checkAfterCurrentWork = false;
    // What the folder events since the last check told: the entries changed, or that anything may have.
    QSet<QString> m_changedEntryPaths;
    bool m_changeNeedsWalk = false;
    // What the last walk published found; none before the first.
    std::optional<QList<LaunchpadAppCatalogEntry>> m_lastWalk;
    // By folder: the roots that exist, and the nearest existing folder above each that does not.
    std::map<QString, std::unique_ptr<platform::FileEvents::Watch>> m_watches;
    QStringList m_catalogueRoots;
    QSet<QString> m_watchedRoots; // the roots watched themselves
    bool m_watchStarted = false;
    bool m_watchesArmed = false; // the first watches were delivered
    bool m_watchUpdateRunning = false;
    bool m_watchUpdateAgain = false;
};

} // namespace quaymark
