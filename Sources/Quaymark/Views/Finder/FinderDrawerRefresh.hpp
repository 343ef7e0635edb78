#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Views/Finder/FinderDrawerShowHandling.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// What a reload of the drawer's root folders found, off the main thread.
struct FinderDrawerRefreshResult {
    QList<FinderDrawerFolder> folders;
    QList<FinderDrawerRecentVisit> validEntries;
    std::optional<FinderDrawerRecentVisit> firstDisplayableEntry;
    // The recent-location column ("recent:" + path); none when not built or not listable.
    std::optional<FinderDrawerFolder> recentLocationFolder;
    bool restoresRecentAccess = false;
};

// The values a reload takes on the main thread before it starts.
struct FinderDrawerRefreshInputs {
    bool foldersAreTiled = false;
    bool isUnfolding = false;
    bool autoRestoresRecentAccess = false;
    QStringList addedFolderPaths;
    QStringList hiddenFolderPaths;
    QList<FinderDrawerRecentVisit> storedEntries;
    std::optional<FinderDrawerRecentVisit> suppression;
    QDateTime now;
};

// Reloads of the drawer's root folders: each carries a fresh id and only the newest one's result
// is applied; an older one finishing later is dropped and leaves isLoading to the newer one.
class FinderDrawerRefresh {
public:
    static inline const QString kRecentPrefix = QStringLiteral("recent:");

    // The readers a reload runs off the main thread.
    struct Readers {
        std::function<QList<FinderDrawerFolder>(bool tiled, const QStringList& added, const QStringList& hidden)> roots;
        // The entries that still name readable folders, unique by path, in order.
        std::function<QList<FinderDrawerRecentVisit>(const QList<FinderDrawerRecentVisit>&)> validEntries;
        // The listing of a folder under an id; none when it cannot be listed.
        std::function<std::optional<FinderDrawerFolder>(const QString& path, const QString& id)> folder;
    };
    using Apply = std::function<void(const FinderDrawerRefreshResult&)>;
    // Runs `work` off the main thread; the default is the global thread pool.
    using Runner = std::function<void(std::function<void()> work)>;

    Runner runInBackground;

    bool isLoading() const { return m_isLoading; }
    std::optional<QUuid> requestID() const { return m_requestID; }

    // Starts a reload; `apply` runs on the context's thread only while this reload is the newest.
    // The context owns this object (or outlives it): nothing is delivered once it is gone.
    QUuid start(QObject* context, const FinderDrawerRefreshInputs& inputs, Readers readers, Apply apply);
    // Hands a result in by hand (the start's delivery calls it): whether it was applied.
    bool deliver(const QUuid& id, const FinderDrawerRefreshResult& result, const Apply& apply);
    // The first step of start(): a new id, loading on.
    QUuid begin();

    // The background part of a reload.
    static FinderDrawerRefreshResult compute(const FinderDrawerRefreshInputs& inputs, const Readers& readers);

    static QSet<QString> homepageFolderPaths(const QList<FinderDrawerFolder>& folders);
    // The valid entries that are not root folders, in order.
    static QList<FinderDrawerRecentVisit> recentAccessDisplayEntries(const QList<FinderDrawerRecentVisit>& entries,
                                                                     const QSet<QString>& homepagePaths);
    // The loading marks a reload clears: "recent:" + path and the path, for each given path.
    static QSet<QString> loadingMarksToClear(const QList<std::optional<QString>>& paths);
    // The saved order without the ids no longer shown (and without repeats, first wins).
    static QStringList prunedSavedOrder(const QStringList& saved, const QSet<QString>& visibleIDs);
    // The focused root folder's id while a displayed root folder still has it.
    static std::optional<QString> remainingFocusedRootID(const std::optional<QString>& focused,
                                                         const QSet<QString>& displayedIDs);

    template <class Value>
    static QHash<QString, Value> keepingDisplayed(const QHash<QString, Value>& byRoot, const QSet<QString>& displayedIDs)
    {
        QHash<QString, Value> kept;
        for (auto it = byRoot.cbegin(); it != byRoot.cend(); ++it)
            if (displayedIDs.contains(it.key()))
                kept.insert(it.key(), it.value());
        return kept;
    }

private:
    std::optional<QUuid> m_requestID;
    bool m_isLoading = false;
};

} // namespace quaymark
