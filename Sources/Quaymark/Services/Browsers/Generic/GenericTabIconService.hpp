#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Services/Browsers/Generic/GenericTabIconLookup.hpp"
#include "Storage/SqlitePrivateCopy.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace quaymark {

// Gives favicons to tabs that carry a title and perhaps an address but no icon. Answers come from
// a memory cache, then from the browser's own profile files (favicon and history databases of
// every profile of a Chromium-family browser or of Firefox, and the manifests of installed Chromium
// extensions), then, for Safari only, from an injected remote lookup. A page without an icon gets
// the caller's fallback image, trusted for a short while. Another browser's database is only ever
// read from a private copy.
//
// Lookups block the calling thread (callers run them off the main thread); the cache lock is held
// only for single reads and stores, never while files are read.
class GenericTabIconService final : public GenericTabIconLookup {
public:
    // The cache is emptied entirely when a store finds it this full.
    static constexpr int maximumCacheCount = 512;
    static constexpr Duration defaultFallbackRetryInterval = seconds(12);
    // History rows read per profile, most recently visited first.
    static constexpr int maximumHistoryRecords = 3000;
    // Levels searched below a matched data folder (the folder itself is level 0).
    static constexpr int chromiumProfileDepth = 3;
    static constexpr int firefoxProfileDepth = 2;
    // A private copy folder left behind by an ended process counts as stale after this long.
    static constexpr Duration staleCopyAge = seconds(60);
    static constexpr auto temporaryCopyPrefix = "Quaymark-GenericTabs-";
    // Databases whose answers are kept while their files stay the same, and answers kept for each.
    static constexpr qsizetype maximumAnsweredDatabases = 32;
    static constexpr qsizetype maximumAnswersPerDatabase = 512;
    // An extension's manifest and icon are read only up to these sizes; larger files are skipped.
    static constexpr qint64 maximumExtensionManifestBytes = 1 << 20;
    static constexpr qint64 maximumExtensionIconBytes = 1'000'000;
    static constexpr auto safariBundleIdentifier = "com.apple.Safari";
    static constexpr auto firefoxBundleIdentifier = "org.mozilla.firefox";

    enum class BrowserFamily { Chromium, Firefox, Safari };

    // Page addresses (never a private window's) to icon bytes fetched from the web; the second
    // argument asks the loader to ignore what it remembers.
    using RemoteLookup = std::function<QHash<QString, QByteArray>(const QStringList& urls, bool forceRefresh)>;

    struct Options {
        // Folders whose entries are matched against a browser's data-folder names; see searchFolders().
        QStringList searchFolders;
        Duration fallbackRetryInterval = defaultFallbackRetryInterval;
        // Asked before any remote lookup; empty: network access is not allowed.
        std::function<bool()> networkAccessAllowed;
        // Empty: nothing is fetched from the web.
        RemoteLookup remoteLookup;
        // Where private copies are made; empty: the default of temporaryCopyBase().
        QString temporaryFolder;
        const Clock* clock = nullptr; // none: the system clock
    };

    explicit GenericTabIconService(Options options);

    // The folders in which Linux browsers keep their data below a home folder: the configuration
    // home ($XDG_CONFIG_HOME for the user's own home, else ".config"; where the Chromium family
    // keeps "google-chrome", "microsoft-edge", "BraveSoftware", ...) and ".mozilla" (where Firefox
    // keeps "firefox").
    static QStringList searchFolders(const QString& home);
    // Where private copies go by default: the program's runtime folder, else the temporary folder.
    static QString temporaryCopyBase();
    // Removes copy folders ("Quaymark-GenericTabs-*") in `base` last changed `staleCopyAge` or more
    // before `now`: left by a process that ended during a read. Returns how many were removed.
    static int sweepStaleCopies(const QString& base, const QDateTime& now);

    static BrowserFamily family(const GenericTabIconContext& context);

    // ---- Lookups -------------------------------------------------------------------------------

    // Address (as passed) to icon bytes; addresses without an answer are absent. With the force
    // flag the cache is not read, but what is found is stored.
    QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                             bool forceRefresh) override;
    // Title (as passed) to icon bytes, through the page address that the browser's history and
    // `additionalRecords` suggest for the title (only a match on one site when
    // `requiresUnambiguousTitle`; nothing is fetched from the web then).
    QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                               const QList<GenericTabHistoryRecord>& additionalRecords,
                                               bool requiresUnambiguousTitle) override;
    // Every folder the profile search walks and the databases of the profiles it finds; none for
    // a Chromium profile with extensions (their manifests are not stamped). Safari's lookups read
    // no file: none while they may ask the web, else no stamp at all.
    std::optional<QList<std::optional<FileStamp>>> inputStamps(const GenericTabIconContext& context) const override;
    // What the cache holds for recent-activity titles (the unambiguous kind), without the context's
    // fallback image. Reads nothing else: cheap enough for the main thread.
    QHash<QString, QByteArray> cachedRecentIcons(const QStringList& titles, const GenericTabIconContext& context);

    // The browser's profile folders, in discovery order (none for Safari).
    QStringList profileURLs(const GenericTabIconContext& context) const;

    // ---- Title matching (no state) -------------------------------------------------------------

    // The address of the pages carrying the title (or, for a title cut off with an ellipsis, a
    // title beginning with its first 12 or more characters), when they all lie on one site.
    static std::optional<QString> unambiguousURL(const QString& title, const QList<GenericTabHistoryRecord>& records);
    // The address of the record whose title scores best against the title (equal, extended,
    // cut off, or another page of the same site).
    static std::optional<QString> bestURL(const QString& title, const QList<GenericTabHistoryRecord>& records);
    // Trimmed, case- and diacritic-folded.
    static QString weaklyNormalizedTitle(const QString& title);
    // The same, of the title without the decorations browsers append to tab titles.
    static QString stronglyNormalizedTitle(const QString& title);
    // The shortest text after the last site-title separator (" - ", " — ", " – ", " | ", "｜", "_",
    // " at "), when longer than 3 characters.
    static std::optional<QString> siteTitleSuffix(const QString& normalizedTitle);
    // Lower-cased, letters and numbers only.
    static QString normalizedDirectoryName(const QString& name);

    // ---- Browser database readers (no state beyond the copy folder) -----------------------------

    // A private copy of a database with its "-wal", "-shm" and "-journal" files, removed with its
    // folder when the copy goes away.
    std::optional<SqlitePrivateCopy> temporaryCopy(const QString& databasePath) const;

    // History of one profile, most recently visited first.
    QList<GenericTabHistoryRecord> historyRecords(const QString& profileURL, const GenericTabIconContext& context) const;
    QList<GenericTabHistoryRecord> queryHistory(const QString& databasePath) const;
    QList<GenericTabHistoryRecord> firefoxHistoryRecords(const QString& profileURL) const;
    // Favicons of a Chromium "Favicons" database: the page's own icon, else (for http and https)
    // the site's favicon.ico or the icon most pages of the site use.
    QHash<QString, QByteArray> queryFavicons(const QString& databasePath, const QStringList& urls) const;
    // Favicons of a Firefox "favicons.sqlite": the page's widest icon, else the widest of the site.
    QHash<QString, QByteArray> queryFirefoxFavicons(const QString& databasePath, const QStringList& urls) const;
    // Icons of extension pages ("<scheme>-extension://<id>/...") from the extensions' manifests.
    static QHash<QString, QByteArray> extensionIconDataByURL(const QStringList& urls, const QString& profileURL);
    static std::optional<QByteArray> extensionIconData(const QString& extensionID, const QString& profileURL);

    // Private copies made so far, for tests of the kept answers.
    int copyCount() const { return m_copies.load(); }

    // Scheme, "://", host, optional port, "/" for http and https addresses with a host.
    static std::optional<QString> originPrefix(const QString& url);

private:
    struct ResolvedIcon {
        QByteArray data;
    };
    struct FallbackIcon {
        QByteArray data;
        Duration retryAfter;
    };
    using CachedIcon = std::variant<ResolvedIcon, FallbackIcon>;

    std::optional<QByteArray> cachedData(const QString& key, Duration now);
    // Whether a lookup in this profile now would ask again for an icon it fell back for.
    bool hasFallbackDue(const GenericTabIconContext& context, Duration now) const;
    void store(CachedIcon icon, const QString& key);
    Duration now() const;
    bool networkAccessAllowed() const;

    void collectChromiumProfiles(const QString& folder, int depth, int maximumDepth, QStringList& into) const;
    void collectFirefoxProfiles(const QString& folder, int depth, int maximumDepth, QStringList& into) const;
    // Adds the stamps of a folder the profile search visits, of its files the readers may open and
    // of the folders below it that the search visits too; false where a read could open a file
    // not stamped (a Chromium profile's extensions).
    bool stampProfileFolder(const QString& folder, BrowserFamily browser, int depth, int maximumDepth,
                            QList<std::optional<FileStamp>>& into) const;
    QHash<QString, QByteArray> faviconDataByURL(const QStringList& urls, const QStringList& profileURLs,
                                                const GenericTabIconContext& context) const;

    // What queries of one database answered while its files were as `identity` says; no query
    // runs again, and no copy is made, for an answer kept here.
    struct KeptAnswers {
        SqlitePrivateCopy::SourceIdentity identity;
        QHash<QString, QList<GenericTabHistoryRecord>> historyByQuery;
        QHash<QString, std::optional<QByteArray>> iconByURL; // none: the database has no icon
    };
    using FaviconQuery = std::optional<QHash<QString, QByteArray>> (GenericTabIconService::*)(const QString&, const QStringList&) const;
    QHash<QString, QByteArray> keptFavicons(const QString& databasePath, const QStringList& urls, FaviconQuery query) const;
    QList<GenericTabHistoryRecord> keptHistory(const QString& databasePath, const QString& query) const;
    // None when the copy or the query failed.
    std::optional<QHash<QString, QByteArray>> copiedFavicons(const QString& databasePath, const QStringList& urls) const;
    std::optional<QHash<QString, QByteArray>> copiedFirefoxFavicons(const QString& databasePath, const QStringList& urls) const;
    // The kept answers of a database whose files are still `identity`, made empty when they changed.
    KeptAnswers& keptAnswers(const QString& databasePath, const SqlitePrivateCopy::SourceIdentity& identity) const;

    Options m_options;
    mutable std::mutex m_keptLock; // guards m_keptAnswers
    mutable QHash<QString, KeptAnswers> m_keptAnswers;
    mutable std::atomic<int> m_copies{0};
    mutable std::mutex m_lock; // guards m_cachedIcons
    QHash<QString, CachedIcon> m_cachedIcons;
};

} // namespace quaymark
