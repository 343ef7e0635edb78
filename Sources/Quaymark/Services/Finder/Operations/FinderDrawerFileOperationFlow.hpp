#pragma once

#include "Foundation/PoolResult.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"
#include "Services/Finder/Operations/FinderDrawerUndoHistory.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace quaymark {

namespace platform {
class FileRecycler;
} // namespace platform

// The drawer's copies and moves into a folder and its undo and redo: the permission preflight,
// the file work off the main thread, then on the main thread the undo entry, the one failure
// report, the recent-access record and the reload of exactly the shown folders that changed.
// Entry points run on the main thread and return at once.
class FinderDrawerFileOperationFlow final : public QObject {
    Q_OBJECT
public:
    using Context = std::shared_ptr<PermissionActionContext>;
    // Folder path (standardized) to the URLs to select in it.
    using SelectionMap = QHash<QString, QList<QUrl>>;

    // What the drawer does with the outcome; every member may be empty.
    struct Host {
        std::function<void(PermissionActionRequest)> requestPermission;
        // The failure report: a beep, or one Full Disk Access re-check (the file actions' policy).
        std::function<void(bool encounteredPOSIXPermissionError, const Context&, const QString& featureName)> handleFailure;
        std::function<void(const QUrl& folder, bool refreshesVisibleFolder)> rememberRecentAccess;
        // Reloads the shown folders among these; false when none is shown.
        std::function<bool(const QList<QUrl>& folders, const SelectionMap& selecting, const QList<QUrl>& clearSelection)>
            refreshChangedFolders;
        std::function<void()> refreshAll;
        std::function<void()> refreshTrashInfoSoon;
    };

    FinderDrawerFileOperationFlow(FinderDrawerUndoHistory& history, Host host, QObject* parent = nullptr);

    // Runs the file work; none: the global thread pool. Tests may run it at once.
    PoolResult::Runner runner;
    // Where undo sends copies and redo sends trashed items; none: the desktop's Trash.
    std::shared_ptr<platform::FileRecycler> trash;

    // Copies (any operation but the move) or moves the items into the folder.
    void performFileOperation(const QList<QUrl>& urls, const QUrl& targetFolder, int operation, bool selectsDestinations,
                              Context context = {}, bool hasPassedFullDiskAccessPreflight = false);
    void undoLastFileOperation(Context context = {}, bool hasPassedFullDiskAccessPreflight = false);
    void redoLastFileOperation(Context context = {}, bool hasPassedFullDiskAccessPreflight = false);

    bool canUndo() const;
    bool canRedo() const;
    const FinderDrawerUndoHistory& history() const { return m_history; }
    // The drawer's seams, filled in as the drawer's parts come up.
    Host& host() { return m_host; }

    // The feature name of a copy or move into a folder, and of undo and redo.
    static QString operationFeatureName(int operation);
    static QString replayFeatureName(FinderDrawerUndoDirection direction);

    // The destination of every copy and move, in change order.
    static QList<QUrl> selectDestinationURLs(const QList<FinderDrawerFileChange>& changes);
    // The source of every move, in change order.
    static QList<QUrl> movedSourceURLs(const QList<FinderDrawerFileChange>& changes);
    // The URLs, standardized, under the standardized path of their folder; input order kept.
    static SelectionMap selectedURLsByFolder(const QList<QUrl>& urls);
    // The items a replay in this direction made disappear, in change order.
    static QList<QUrl> removedURLs(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoDirection direction);

    // One reload of a shown folder: the folder and the root it is shown under.
    struct FolderReload {
        FinderDrawerFolder folder;
        QString rootID;
    };
    // The shown places among the changed folders, in display order: each root, then the folders
    // of its navigation stack; a place reloaded once per call.
    static QList<FolderReload> foldersToReload(const QList<QUrl>& changedFolders, const QList<FinderDrawerFolder>& displayedRoots,
                                               const QHash<QString, QList<FinderDrawerFolder>>& navigationStacks);

Q_SIGNALS:
    // An entry joined, left or moved between the stacks, or a replay started or ended.
    void historyChanged();

private:
    void replay(FinderDrawerUndoDirection direction, Context context, bool hasPassedFullDiskAccessPreflight,
                std::optional<QUuid> resumedEntry);
    void applyUndoEntry(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction, const Context& context);
    void finishReplay(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction, const Context& context,
                      const FinderDrawerFileOperator::Result& result);
    void finishPerform(const QUrl& targetFolder, int operation, bool selectsDestinations, const Context& context,
                       const FinderDrawerFileOperator::Result& result);
    void requestPermission(const Context& context, const QString& featureName, std::function<bool()> isStillValid,
                           std::function<void()> action);
    void refresh(const QList<QUrl>& folders, const SelectionMap& selecting, const QList<QUrl>& clearSelection);

    FinderDrawerUndoHistory& m_history;
    Host m_host;
};

} // namespace quaymark
