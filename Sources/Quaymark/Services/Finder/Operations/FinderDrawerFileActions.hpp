#pragma once

#include "Foundation/SerialQueue.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Services/Finder/FinderDrawerActionMenu.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"
#include "Services/Finder/Operations/FinderDrawerRecentMoveTargets.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"
#include "Services/Finder/Operations/FinderDrawerUndoHistory.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Platform/System/FileRecycler.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quaymark {

namespace platform {
class AppBindings;
class FileRecycler;
} // namespace platform

class FinderDrawerTagWriter;
class QuaymarkRuntimeStore;

// The drawer's file actions on the items the user chose: copy and paste, duplicate, new folder
// with the selection, move to the Trash, rename, share, move to a folder, tags and copying paths. Entry
// points run on the main thread and return at once; the file work runs on a queue of its own and
// its results come back to the main thread, where the host records undo, refreshes and reports.
class FinderDrawerFileActions final : public QObject {
    Q_OBJECT
public:
    using Context = std::shared_ptr<PermissionActionContext>;

    // What the drawer does with the outcome; every member may be empty.
    struct Host {
        std::function<void(PermissionActionRequest)> requestPermission;
        // Reads Full Disk Access again after a refusal despite a grant: still granted, `stillGranted`
        // runs; otherwise the permission is asked for the feature.
        std::function<void(const Context&, const QString& feature, std::function<void()> stillGranted)> recheckFullDiskAccess;
        // Told of each entry after it joined the undo history.
        std::function<void(const QList<FinderDrawerFileChange>&, FinderDrawerUndoOperation)> pushUndoEntry;
        std::function<void(const QUrl& folder, bool refreshesVisibleFolder)> rememberRecentAccess;
        // The shown folders among these reloaded, the given URLs deselected; false when none is shown.
        std::function<bool(const QList<QUrl>& folders, const QList<QUrl>& clearSelection)> refreshChangedFolders;
        std::function<void()> refreshAll;
        std::function<void(const FinderDrawerFolder&, const QString& rootID, std::optional<QUrl> select, std::optional<QUrl> rename)> refreshFolder;
        std::function<void(const QUrl& item, const QUrl& select)> refreshFolderContaining;
        std::function<void()> refreshTrashInfoSoon;
        // Keeps the drawer open across the work (resize transit, user action, pending close).
        std::function<void()> protectDrawer;
        std::function<void()> beep;
        // An item the Trash could not take: its name, the reason, and what deletes it at once instead.
        std::function<void(const QString& name, const QString& reason, std::function<void()> deleteImmediately)> showTrashRefusal;
        // A rename refused with no field of the caller's to say so: the name asked for and why.
        std::function<void(const QString& newName, const QString& reason)> showRenameRefusal;
        // An immediate deletion that failed: the item's name and why.
        std::function<void(const QString& name, const QString& reason)> showDeletionFailure;
        std::function<void(bool)> setExternalWindowPresentationActive;
        std::function<void(const QString&)> setClipboardText;
        // The clipboard's new contents by type ("text/plain", "text/uri-list"); none: the text alone.
        std::function<void(const QHash<QString, QByteArray>&)> setClipboardData;
        std::function<void(const FinderDrawerActionMenu&, QWidget* anchor)> showMenu;
        std::function<void(const FinderDrawerPreviewItem&, const QStringList& currentTags)> addCustomTag;
        std::function<void()> manageCustomTags;
        // Lets the user pick a folder; calls `move` with the items and the folder chosen.
        std::function<void(const QList<QUrl>&, std::function<void(const QList<QUrl>&, const QUrl&)> move)> openMoveTargetPanel;
        // Puts the files on the clipboard in the desktop's file forms; false when that failed.
        std::function<bool(const QList<QUrl>&)> writeClipboardFiles;
        std::function<QList<QUrl>()> readClipboardFiles;
        // Copies (kCopyOperation) or moves (kMoveOperation) the items into the folder and records,
        // refreshes and reports what happened; none: the actions run the operator themselves.
        std::function<void(const QList<QUrl>&, const QUrl& folder, int operation, bool selectsDestinations, Context)> performFileOperation;
    };

    struct Dependencies {
        std::shared_ptr<platform::FileRecycler> recycler;
        std::shared_ptr<const platform::AppBindings> appBindings; // the mailto handler
        QString emailProgram = QStringLiteral("xdg-email");
        // The tags the desktop's Finder defines and the program's own, for the tag menu.
        std::function<QList<FinderDrawerTagName>()> systemFinderTags;
        std::function<QList<FinderDrawerTagName>()> customTagCatalog;
        // The queue every tag write goes through; none: the program's one.
        FinderDrawerTagWriter* tagWriter = nullptr;
        // Where the recent move targets are kept; none: in these actions only.
        QuaymarkRuntimeStore* runtimeStore = nullptr;
    };

    // A share service offered for files.
    struct ShareService {
        QString title;
        QString iconName;
        QStringList arguments; // the program's argv after its name
        QString program;
    };

    // Recent move targets shown in the menu at most.
    static constexpr int maximumMoveMenuTargets = 3;
    // How long the external-window mark stays after a share service was asked to perform.
    static constexpr int sharePresentationMilliseconds = 1000;

    FinderDrawerFileActions(Dependencies dependencies, Host host, QObject* parent = nullptr);
    ~FinderDrawerFileActions() override;

    void duplicateURLs(const QList<QUrl>& urls, Context context = {}, bool hasPassedFullDiskAccessPreflight = false);
    void createFolderWithSelectedItems(const QList<FinderDrawerPreviewItem>& items, const FinderDrawerFolder& folder,
                                       const FinderDrawerFolder& rootFolder, Context context = {},
                                       bool hasPassedFullDiskAccessPreflight = false);
    void moveToTrash(const QList<FinderDrawerPreviewItem>& items, Context context = {}, bool hasPassedFullDiskAccessPreflight = false);
    // `renamed` runs on the main thread once the item has its new name; `refused` with the reason
    // when the name or the file system refuses it.
    void rename(const FinderDrawerPreviewItem& item, const QString& newName, Context context = {},
                bool hasPassedFullDiskAccessPreflight = false, std::function<void()> renamed = {},
                std::function<void(const QString& reason)> refused = {});
    void shareURLs(const QList<QUrl>& urls, QWidget* anchorView = nullptr);
    // Starts the service (no shell), the drawer counted as showing an outside window for a while.
    void performShare(const ShareService& service);
    void chooseMoveTarget(const QList<QUrl>& urls);

    // Puts the items on the clipboard; the first one's folder becomes a recent location.
    void copyFileItems(const QList<QUrl>& urls);
    // The absolute file URLs on the clipboard (either list form); none for anything else.
    QList<QUrl> pasteboardFileURLs() const;
    // Copies the clipboard's files into the folder, under free names; never moves them.
    void pasteItems(const QUrl& folder);
    // Remembers the folder as a move target, then moves the items into it.
    void move(const QList<QUrl>& urls, const QUrl& folder);
    // The folder panel; the items move where the user points.
    void openMoveTargetPanel(const QList<QUrl>& urls);
    QList<QUrl> recentMoveTargetURLs() const { return m_moveTargets.urls(); }
    void rememberMoveTarget(const QUrl& folder) { m_moveTargets.remember(folder); }
    void showTagMenu(const FinderDrawerPreviewItem& item, const QStringList& currentTags);
    int labelNumberForTag(const QString& tag) const;
    void copyPaths(const QList<QUrl>& urls);

    // Writes the item's tags ("user.xdg.tags") off the main thread, then reloads its folder.
    void setTags(const FinderDrawerPreviewItem& item, const QStringList& tags);
    // Toggles the tag in what the file holds when the write runs, so a change made meanwhile
    // (another toggle, a tag deleted everywhere) is kept; then reloads its folder.
    void toggleTag(const FinderDrawerPreviewItem& item, const QString& tag);
    // Puts a newly made tag on the item, in place of a colour tag of the same colour.
    void applyCreatedTag(const FinderDrawerPreviewItem& item, const QString& name, int labelNumber);

    // Recent move targets kept at most.
    static constexpr int maximumRecentMoveTargets = FinderDrawerRecentMoveTargets::kMaximumTargets;

    // An application bundle below "/Applications/".
    static bool requiresFullDiskAccessPermission(const QList<QUrl>& urls);
    // A name a rename may give: not empty, no "/" or NUL, not "." or "..".
    static bool isAcceptableFileName(const QString& name);
    // Renames within the parent's directory without replacing anything: 0, or the errno.
    // Deletes the item (a folder with all it holds) at once; 0 or the error. Blocking.
    static int deleteImmediately(const QString& path);
    static int renameInFolder(const QString& folder, const QString& oldName, const QString& newName);
    // The share services for the files: "Email" while a mail handler is set.
    static QList<ShareService> shareServices(const QList<QUrl>& urls, const platform::AppBindings* bindings,
                                             const QString& emailProgram);
    // Reports a failed operation: one Full Disk Access re-check when permission was denied while
    // the context saw the grant in force (true), else the beep (false).
    bool handleFileOperationFailure(bool encounteredPOSIXPermissionError, const Context& context, const QString& featureName);

    static QString featureName(const char* key);

    // Records one undoable operation (nothing for no changes) and empties the redo history.
    void pushUndoEntry(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoOperation operation);
    const FinderDrawerUndoHistory& undoHistory() const { return m_undoHistory; }
    FinderDrawerUndoHistory& undoHistory() { return m_undoHistory; }
    // What the drawer does for the actions; the wiring may join more of it after construction.
    Host& host() { return m_host; }

Q_SIGNALS:
    // A share service was started (program and argv), or could not be.
    void shareServiceStarted(const QString& program, const QStringList& arguments, bool started);

private:
    void editTags(const FinderDrawerPreviewItem& item, FinderDrawerTagAttribute::Edit edit, Context context = {},
                  bool hasPassedFullDiskAccessPreflight = false);
    bool preflight(const QList<QUrl>& urls, const Context& context, bool passed, const char* featureKey,
                   std::function<bool()> isStillValid, std::function<void()> again);
    void finishRecycle(const QList<QUrl>& urls, const Context& context, const platform::RecycleOutcome& outcome);
    // Offers to delete an item the Trash refused at once instead.
    void offerImmediateDeletion(const QString& path, int errorNumber);
    void finishNewFolder(const FinderDrawerFolder& folder, const FinderDrawerFolder& root, const Context& context,
                         const FinderDrawerFileOperator::Result& result);
    void refreshAfter(const QList<QUrl>& folders, const QList<QUrl>& clearSelection);
    void performFileOperation(const QList<QUrl>& urls, const QUrl& folder, int operation, bool selectsDestinations);
    // Reports, records and refreshes after the operator's work.
    void finishOperation(const FinderDrawerFileOperator::Result& result, const Context& context, const char* featureKey,
                         FinderDrawerUndoOperation operation, const QUrl& recentFolder);

    Dependencies m_deps;
    Host m_host;
    FinderDrawerUndoHistory m_undoHistory;
    FinderDrawerRecentMoveTargets m_moveTargets;
    SerialQueue m_queue{QStringLiteral("FinderDrawerFileActions")};
};

} // namespace quaymark
