#pragma once

#include "Foundation/PoolResult.hpp"
#include "Models/Finder/FinderDrawerFileSection.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Finder/FinderDrawerFolderLists.hpp"
#include "Models/Finder/FinderDrawerRecentAccessEntry.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/Finder/FinderDrawerNavigationRestoreContext.hpp"
#include "Services/Finder/FinderDrawerActionMenu.hpp"
#include "Services/Finder/FinderDrawerSortMode.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"
#include "Support/Panel/DrawerSearchReset.hpp"
#include "Views/Finder/FinderDrawerRefresh.hpp"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;
namespace platform {
class FileEvents;
} // namespace platform

class Scheduler;
struct FinderDrawerFileTemplate;
struct FinderDrawerFileTemplateGroup;

// The Finder drawer's state: its settings, root folders, navigation stacks, search and the
// presentation they give. No widget: the drawer's widgets draw it and call its operations.
// Main thread only; listings and searches run through the injected seams off it.
class FinderDrawerView final : public QObject {
    Q_OBJECT
public:
    enum class Presentation { linkFile, folded, browsing };
    enum class BrowsingContent { loadingPlaceholder, folderContent, emptyView };

    // A search result: the root folder it is shown under and the item.
    struct SearchResult {
        FinderDrawerFolder root;
        FinderDrawerFileItem item;
    };
    struct FocusedWidths {
        double list = 0;
        double preview = 0;
        bool operator==(const FocusedWidths&) const = default;
    };

    static inline const QString tiledKey = QStringLiteral("Quaymark.finderDrawerTiled.v1");
    static inline const QString columnWidthsKey = QStringLiteral("Quaymark.finderDrawerColumnWidths.v1");
    static inline const QString focusedListWidthKey = QStringLiteral("Quaymark.finderDrawerFocusedListWidth.v1");
    static inline const QString panelFontSizeKey = QStringLiteral("Quaymark.panelFontSize");
    static inline const QString sidebarOrderKey = QStringLiteral("Quaymark.finderDrawerSidebarOrder.v2");
    static inline const QString hasCustomSidebarOrderKey = QStringLiteral("Quaymark.finderDrawerHasCustomSidebarOrder.v1");
    static inline const QString sortModesByFolderKey = QStringLiteral("Quaymark.finderDrawerSortModesByFolder.v1");
    static inline const QString opensCreatedFileKey = QStringLiteral("Quaymark.finderDrawerOpensCreatedFile.v1");
    static inline const QString showsPreviewKey = QStringLiteral("Quaymark.finderDrawerShowsPreview.v1");
    static inline const QString recentPrefix = QStringLiteral("recent:");

    static constexpr double kColumnHorizontalPadding = 12;
    static constexpr double kHeaderIconSize = 22;
    static constexpr double kDimmedFileListOpacity = 0.4;
    static constexpr double kFinderMenuButtonSize = 24;
    static constexpr double kColumnHeaderHeight = 52;
    static constexpr double kDrawerTitleHeight = 52;
    static constexpr double kDefaultColumnWidth = 180;
    static constexpr double kMinimumColumnWidth = 140;
    static constexpr double kMaximumColumnWidth = 420;
    static constexpr double kDefaultFocusedListWidth = 300;
    static constexpr double kMinimumFocusedListWidth = 240;
    static constexpr double kMaximumFocusedListWidth = 600;
    static constexpr double kPreviewPaneWidth = 310;
    static constexpr int kFoldersPerTiledRow = 3;
    static constexpr double kTiledSpacing = 8;
    static constexpr double kFocusedRowHeight = 28;
    static constexpr double kFocusedSectionHeaderHeight = 30;
    static constexpr double kSpotlightDebounceSeconds = 0.15;
    // Upper bound of the Spotlight items kept for the pseudo-folder.
    static constexpr qsizetype kMaximumSpotlightItems = 500;
    // Upper bound of the folded names kept for the search (emptied when full).
    static constexpr qsizetype kMaximumSearchKeyCacheEntries = 20000;

    struct RefreshSeams {
        // The root folders: tiled (listed) or not, the added and hidden paths, external volumes.
        std::function<QList<FinderDrawerFolder>(bool tiled, const QStringList& added, const QStringList& hidden,
                                                bool includesExternalVolumes)>
            readRootFolders;
        std::function<bool()> includesExternalVolumes; // none: false
        std::function<QString()> readRecentAccessText;
        std::function<void(const QString&)> writeRecentAccessText;
        std::function<QString()> readRecentAccessSuppressionText;
        // The entries whose folders can still be read (off the main thread).
        std::function<QList<FinderDrawerRecentVisit>(const QList<FinderDrawerRecentVisit>&)> validEntries;
        // The listing of a folder under an id; none when it cannot be listed (off the main thread).
        std::function<std::optional<FinderDrawerFolder>(const QString& path, const QString& id)> folderSnapshot;
        // The sidebar layout's content height and the names it shows, for the drawer's size.
        std::function<void(double height, const QStringList& names, double fontSize)> applySidebarMetrics;
        // Opens the recent folder in focused mode (a restore); none: the view's own.
        std::function<void(const FinderDrawerRecentVisit&)> restoreRecentAccess;
        // Resolves symlinks of the paths off the main thread and delivers on the context's thread.
        std::function<void(QObject* context, QStringList paths, std::function<void(QStringList)> deliver)> resolvePaths;
        // Runs a reload's background work; none: the global thread pool.
        FinderDrawerRefresh::Runner runInBackground;
    };
    // A retry of a folder refresh that found none of the items to select.
    static constexpr double kRefreshRetrySeconds = 0.6;

    // Lists a folder (off the main thread): the folder's path, whether hidden files show.
    using FolderLister = std::function<QList<FinderDrawerFileItem>(const QString& path)>;
    // Runs `work` off the main thread and `deliver` with its result on the context's thread.
    using ListingExecutor = std::function<void(QObject* context, std::function<QList<FinderDrawerFileItem>()> work,
                                               std::function<void(QList<FinderDrawerFileItem>)> deliver)>;
    // Searches file names elsewhere and calls `deliver` once with the items (main thread).
    using SpotlightSearch =
        std::function<void(const QString& text, std::function<void(QList<FinderDrawerFileItem>)> deliver)>;

    // Settings and stores: none given, the shared ones.
    explicit FinderDrawerView(QuaymarkConfigurationStore* store = nullptr, Scheduler* scheduler = nullptr,
                              QObject* parent = nullptr);
    ~FinderDrawerView() override;

    // Seams set once after creation by whoever hosts the view.
    FolderLister lister;                            // FinderSidebarService::items by default
    ListingExecutor executor;                       // the global thread pool by default
    SpotlightSearch spotlightSearch;                // none: no Spotlight results
    std::function<double()> maxTiledColumnWidth;    // none: no limit beyond 420
    std::function<void(const QList<QUrl>&)> openURLs; // opens files in their default applications
    std::function<void()> closeDrawer;
    // Keeps the drawer open through a navigation the user started (its resize and its pending close).
    std::function<void()> holdDrawerOpen;
    std::function<void(std::optional<double>)> updateFocusedContentHeight;
    std::function<void(bool)> setFocusedFolderWidth;
    std::function<void(bool, bool)> setFocusedPreviewWidth;
    std::function<void()> onUnfold; // after unfolding: the controller's tiled flag and frame
    // The Dock stacks' sort modes by folder key; unset: none.
    std::function<QHash<QString, FinderDrawerSortMode>()> loadDockSortModes;
    // Creates an item from the template in `folder` and returns at once; unset: nothing.
    std::function<void(const FinderDrawerFileTemplate&, const FinderDrawerFolder& folder,
                       const FinderDrawerFolder& root)>
        createFile;
    // Seams of the drawer refresh; none set: the sidebar service and the runtime store.
    RefreshSeams refreshSeams;
    // Where the shown folders are watched for changes (none: not watched).
    std::shared_ptr<platform::FileEvents> fileEvents;

    // Settings.
    QuaymarkSetting<bool> foldersAreTiled;
    QuaymarkSetting<QMap<QString, double>> columnWidths;
    QuaymarkSetting<double> savedFocusedListWidth;
    QuaymarkSetting<double> panelFontSize;
    QuaymarkSetting<QString> sidebarOrderData;
    QuaymarkSetting<bool> hasCustomSidebarOrder;
    QuaymarkSetting<QString> sortModesByFolderData;
    QuaymarkSetting<bool> showsPreview;
    QuaymarkSetting<bool> opensCreatedFileAfterCreation;
    QuaymarkSetting<QString> addedFolderPathsData;
    QuaymarkSetting<QString> hiddenFolderPathsData;
    QuaymarkSetting<QString> customTagsData;

    // View state.
    bool isUnfolding = false;
    QUuid refreshRequestID = QUuid::createUuid();
    QList<FinderDrawerFolder> folders;
    std::optional<FinderDrawerFolder> recentAccessFolder;
    std::optional<FinderDrawerFolder> linkFolder;
    std::optional<QUrl> linkFileURL;
    QHash<QString, QList<FinderDrawerFolder>> navigationStacks;
    QSet<QString> loadingFolderPaths;
    QSet<QString> selectedItemIDs;
    // The item whose inline rename the file list starts next.
    std::optional<QString> pendingRenameItemID;
    // What the preview pane shows: none, one or several items.
    QList<QUrl> selection;
    double searchFieldHeight = 44;
    std::optional<QString> focusedRootFolderID;
    QHash<QString, QList<FinderDrawerFolder>> focusedForwardStacks;
    QHash<QString, QUrl> focusedPathStartURLs;
    bool isLoading = true;
    std::optional<QString> draggedFolderID;
    // The running folder-title drag's draft order of the section "folders", when one runs.
    std::optional<QStringList> folderReorderDraft;
    std::optional<QString> hoveredColumnID;
    QString searchText;
    // Whether the search field's prompt is hidden (the field hides it when clicked).
    bool isSearchPromptHidden = false;
    int selectedSearchIndex = 0;
    QList<FinderDrawerFileItem> spotlightItems;
    // Sort modes of the folders the Dock shows as stacks; replaced on every reloadDockSortModes().
    QHash<QString, FinderDrawerSortMode> dockSortModes;
    // The folder sorted by date added unless chosen otherwise; empty: none.
    QString downloadsFolderPath;

    // --- State, settings and root folders ---
    double sharedColumnWidth() const;
    double focusedListWidth() const;
    QList<FinderDrawerFolder> orderedFolders() const;
    // Listed folders first in list order (an id listed twice counts where it first appears), the
    // others after them in their order.
    static QList<FinderDrawerFolder> applyOrder(const QStringList& order, const QList<FinderDrawerFolder>& folders);
    QList<FinderDrawerFolder> applySavedOrder(const QList<FinderDrawerFolder>& folders) const;
    bool isLinkMode() const { return linkFolder.has_value(); }
    QList<FinderDrawerFolder> displayedRootFolders() const;
    std::optional<FinderDrawerFolder> spotlightFolder(const QList<FinderDrawerFolder>& roots) const;
    FinderDrawerFolder visibleFolder(const FinderDrawerFolder& root) const;
    QList<FinderDrawerFileItem> spotlightExtras(const QList<FinderDrawerFolder>& shown) const;
    static FinderDrawerFolder makeSpotlightFolder(QList<FinderDrawerFileItem> items);
    // The stored JSON array of texts; anything else gives the empty list.
    static QStringList decodedTextList(const QString& json);
    // Replaces the root folders (a reload's result) and ends loading.
    void setFolders(QList<FinderDrawerFolder> loaded);

    // --- Body and presentation ---
    Presentation presentation() const;
    BrowsingContent browsingContent() const;
    // The unfold action: the columns with their listings.
    void unfoldFinder();
    void finishUnfolding();

    // --- Search ---
    QString trimmedSearchText() const { return searchText.trimmed(); }
    // Whether the text goes to Spotlight: two characters or more, or any outside ASCII.
    static bool spotlightAccepts(const QString& trimmed);
    // The form compared by the search: decomposed, marks dropped, case folded.
    static QString searchKey(const QString& text);
    bool matchesSearch(const FinderDrawerFileItem& item) const;

    // --- Sort modes, sections and the header's submenus ---
    // The explicit choice, else the Dock stack's, else added for Downloads, else none.
    FinderDrawerSortMode sortMode(const FinderDrawerFolder& folder) const;
    // The mode the folder's list is ordered and cut by: the sort mode, except that date added
    // gives way to date modified where none of the items has a date added.
    FinderDrawerSortMode listedSortMode(const FinderDrawerFolder& folder) const;
    // The title of the listed mode where it stands in for the sort mode ("Date Modified"), else none.
    std::optional<QString> standInSortTitle(const FinderDrawerFolder& folder) const;
    // The decoded explicit choices: folder key to mode identifier.
    QHash<QString, QString> sortModesByFolder() const;
    // Stores the choice for the folder; the others stay as they are.
    void chooseSortMode(const FinderDrawerFolder& folder, FinderDrawerSortMode mode);
    QList<FinderDrawerFileItem> sortedItems(const FinderDrawerFolder& folder) const;
    QList<FinderDrawerFileSection> fileSections(const FinderDrawerFolder& folder) const;
    // What a list of the folder shows: its sections, or while searching the matches and then
    // the other places' results (identities "search" and "spotlight").
    QList<FinderDrawerFileSection> listedSections(const FinderDrawerFolder& root, const FinderDrawerFolder& folder) const;
    // Takes the Dock's stacks afresh (when the content first shows and before every show).
    void reloadDockSortModes();
    // "Sort": the ten modes, the current one marked.
    FinderDrawerActionMenu sortMenu(const FinderDrawerFolder& currentFolder);
    // The template groups between dividers, then the "Open After Creating" toggle.
    FinderDrawerActionMenu newFileMenu(const FinderDrawerFolder& rootFolder, const FinderDrawerFolder& currentFolder,
                                       const QString& title);
    // The same over the given groups (the catalogue's above).
    FinderDrawerActionMenu newFileMenu(const FinderDrawerFolder& rootFolder, const FinderDrawerFolder& currentFolder,
                                       const QString& title, const QList<FinderDrawerFileTemplateGroup>& groups);
    std::optional<FinderDrawerFolder> focusedRootFolder() const;
    QList<SearchResult> searchResults() const;
    // Calls `visit` for every result in keyboard order until it returns false; nothing is copied.
    void visitSearchResults(const std::function<bool(const FinderDrawerFolder&, const FinderDrawerFileItem&)>& visit) const;
    qsizetype searchResultCount() const;
    // The highlighted result of the current query: the index clamped to the results.
    std::optional<SearchResult> selectedSearchResult() const;
    std::optional<SearchResult> selectedSearchResult(const QList<SearchResult>& results) const;
    // The highlighted result's row is selected; in the focused layout the inspector shows it.
    void highlightSelectedSearchResult();
    void openSelectedSearchResult();
    QList<FinderDrawerFileItem> focusedSpotlightExtras(const FinderDrawerFolder& root) const;
    void setSearchText(const QString& text);
    void moveSearchSelection(int delta);
    // The drawer was shown or closed: a query is thrown away 5 s after a close, or 0.23 s after
    // one when a file result was opened from it (at once when the drawer shows again first).
    void searchDrawerDidShow();
    void searchDrawerDidClose();

    // --- Navigation ---
    void enter(const FinderDrawerFileItem& item, const FinderDrawerFolder& root);
    void open(const QList<QUrl>& urls);
    bool canGoBack(const FinderDrawerFolder& root) const;
    void goBackInFocusedFolder(const FinderDrawerFolder& root);
    void exitFocusedMode();
    void finishLoading(const FinderDrawerFolder& folder, const QList<FinderDrawerFileItem>& items, const QString& rootID);
    void appendFocusedNavigation(const FinderDrawerFolder& folder, const FinderDrawerFolder& root);
    bool showsPreviewPane() const;
    // The list and preview widths of the focused layout for the stored list width.
    static FocusedWidths focusedWidths(double listWidth, bool showsPreviewPane);
    // Wanted height of the focused layout for a folder of `entryCount` entries.
    static double estimatedFocusedHeight(qsizetype entryCount, double searchFieldHeight, bool hasFolderBar);

    // --- Focused folder and folder columns ---
    static QList<QList<FinderDrawerFolder>> tiledRows(const QList<FinderDrawerFolder>& roots);
    static double tiledRowHeight(double availableHeight, qsizetype rowCount);
    bool isFileListDimmed(const FinderDrawerFolder& root, const FinderDrawerFolder& current) const;
    bool selectionBelongs(const QUrl& folderURL) const;
    std::optional<double> focusedListBodyHeight(const FinderDrawerFolder& root, const FinderDrawerFolder& folder) const;
    // The height the focused layout's content needs for what it lists now; none while it cannot
    // be known (no focused folder, unfolding, or its listing still loading).
    std::optional<double> focusedLayoutHeight() const;
    void focusFolder(const QUrl& url, const FinderDrawerFolder& root);
    // Stores a finished column resize as the width shared by every column.
    void saveColumnWidth(double width);
    void refreshFolder(const FinderDrawerFolder& folder, const QString& rootID);

    // --- Navigation stacks, recent locations, restore and link mode ---
    static inline const QString linkPrefix = QStringLiteral("link:");
    using SnapshotReader = std::function<std::optional<FinderDrawerFolder>(const QUrl& folder, const QString& id)>;
    // The recent-access texts live here; none: the shared runtime store.
    QuaymarkRuntimeStore* recentAccessStore = nullptr;
    // Whether hidden files are listed (main thread); FinderSidebarService's choice by default.
    std::function<bool()> showsHiddenFiles;
    // A folder with its listing under an id, off the main thread; none when it is not a usable
    // directory. FinderSidebarService::folderSnapshot by default.
    SnapshotReader folderSnapshot;
    // The existing readable folders among the entries, off the main thread (the store's by default).
    std::function<QList<FinderDrawerRecentAccessEntry>(const QList<FinderDrawerRecentAccessEntry>&)> validRecentEntries;
    // The unprotected focused-folder width: list width on, preview width off, no animation.
    std::function<void()> useUnprotectedFocusedFolderWidth;
    // Asks the permission flow before unfolding and runs `allowed` once it may; none: at once.
    std::function<void(std::function<void()> allowed)> requestUnfoldPermission;
    // The drawer's pool work; its runner is the global thread pool unless a test sets one.
    PoolResult poolResults{this};
    // Set when an opened recent location was gone; the drawer shows it until dismissed.
    std::optional<QString> recentAccessUnavailableMessage;

    static QList<QUrl> pathURLs(const QUrl& start, const QUrl& target);
    static QList<FinderDrawerFolder> navigationStack(const FinderDrawerFolder& root, const FinderDrawerFolder& target);
    static FinderDrawerFolder placeholderFolder(const QUrl& url);
    static QUrl displayURL(const FinderDrawerFileItem& item, const FinderDrawerFolder& folder);
    // The root folder whose path is the URL's or a parent of it, the longest; the first of equals.
    static std::optional<FinderDrawerFolder> homepageRootFolder(const QUrl& url, const QList<FinderDrawerFolder>& roots);
    // The context that shows the entry's folder; with a reader its listing is read (no context
    // when it is not a usable directory), without one a placeholder stands for it.
    static std::optional<FinderDrawerNavigationRestoreContext> recentAccessRestoreContext(
        const FinderDrawerRecentAccessEntry& entry, const QList<FinderDrawerFolder>& roots, const SnapshotReader& reader);
    void goBack(const FinderDrawerFolder& root);
    // Focused mode: reopens the folder the last "back" left, when there is one.
    bool canGoForward(const FinderDrawerFolder& root) const;
    void goForwardInFocusedFolder(const FinderDrawerFolder& root);

    // Entries a folder shows: hidden names only when shown; never the custom-icon file or
    // ".DS_Store". Reads the disk (any thread); an unreadable folder counts none.
    static qsizetype focusedEntryCount(const QString& folderPath, bool showsHiddenFiles);
    static double estimatedFocusedHeight(const QUrl& folder, double searchFieldHeight, bool hasFolderBar,
                                         bool showsHiddenFiles);
    // Counts the folder's entries off the main thread, then sets the focused content height
    // unless a newer estimate started meanwhile.
    void updateEstimatedFocusedHeight(const QUrl& folder, bool hasFolderBar);

    QList<FinderDrawerRecentAccessEntry> recentAccessEntries() const;
    std::optional<FinderDrawerRecentAccessSuppression> recentAccessSuppression() const;
    void rememberRecentAccess(const QUrl& url, bool refreshesVisibleFolder);
    void refreshDisplayedRecentAccessFolder(const std::optional<FinderDrawerFolder>& preferredFolder);
    void refreshRecentAccessFolder(const QUrl& url);
    std::optional<FinderDrawerFolder> loadedFolder(const QUrl& url) const;
    static FinderDrawerFolder recentAccessFolderCopy(const FinderDrawerFolder& folder);
    void syncRecentAccessFolderIfNeeded(const FinderDrawerFolder& folder);
    void removeRecentAccess(const QString& path);
    void openRecentAccess(const FinderDrawerRecentAccessEntry& entry);
    bool enterRecentAccessItem(const FinderDrawerFileItem& item, const FinderDrawerFolder& folder);
    // The stored recent folders that are not root folders, newest first (no disk read).
    QList<FinderDrawerRecentAccessEntry> recentAccessDisplayEntries() const;
    // Back to the root folders; the newest visit is not restored again.
    void returnToDefaultFolders();

    // --- Folder headers: back, recent-location history and its menu ---
    // A tiled title's back: one folder up (out of focus at the root), else out of focus keeping
    // every path; nothing in link mode.
    void goBackOrExitFocus(const FinderDrawerFolder& root);
    // The focused bar's back: one folder up, else back to the default folders.
    void goBackOrReturnToDefaultFolders(const FinderDrawerFolder& root);
    // Flips the preview pane; the drawer takes the focused preview width (animated) or the focused
    // folder width.
    void toggleShowsPreview();
    // Drops every stored visit of the shown recent location, then shows the next valid one.
    void deleteCurrentRecentAccessRecord();
    // Empties the history and the suppression; the recent-location column goes.
    void clearRecentAccessHistory();
    // "Users" for "/Users", else the folder's name, else the path's last component.
    static QString displayName(const QString& path);
    // The history's readable folders outside the roots, newest first, checked off the main thread
    // and handed to `deliver` on it; a newer request replaces an older one.
    void loadRecentAccessMenuEntries(std::function<void(QList<FinderDrawerRecentAccessEntry>)> deliver);
    // The root folder whose header the pointer is over.
    std::optional<QString> hoveredFolderID;
    // The recent-location column's refusal shakes so far, and whether a refused drag runs.
    double recentAccessShake = 0;
    bool isRefusingRecentAccessDrag = false;

    void applyRecentAccessRestoreContext(const FinderDrawerNavigationRestoreContext& context, bool preservesSelection,
                                         bool protectsResize);
    void prepareRecentAccessAutoRestore(const FinderDrawerRecentAccessEntry& entry);
    // Builds the restore context from a real listing off the main thread and applies it, when the
    // newest visit may still be restored; leaves focused mode when its folder is gone.
    void autoRestoreRecentAccess();
    // Before the window shows: link mode for a link, else the prepared restore or the roots.
    void handleWillShow(const std::optional<QUrl>& linkFolderURL, const std::optional<QUrl>& linkFileURL);
    // After it showed: the link folder listed again, else the restore when it is allowed.
    void handleDidShow();
    void enterLinkFolder(const QUrl& url);
    // --- Tags ---
    // The user's own tags as stored now (decoded again only when the stored text changed).
    QList<FinderDrawerTagName> customTagCatalog() const;
    // A row's dots: the colours of its tags, each once, else the fallback label.
    QList<int> labelNumbersForTags(const QStringList& tags, int fallback) const;
    // The items of the root folders, then of the folders entered below them; one per path.
    QList<FinderDrawerFileItem> loadedFileItems() const;
    // The first item of each standardized path, in order.
    static QList<FinderDrawerFileItem> uniqueFileItems(const QList<FinderDrawerFileItem>& items);
    // The loaded items holding a tag whose clean name is `name` (exactly).
    QList<FinderDrawerFileItem> loadedItemsWithTag(const QString& name) const;
    // Drops that tag from the root folders, the entered folders and their items (nothing else
    // changes), so the drawer stops showing it at once.
    void removeTagFromLoadedModel(const QString& name);
    // --- Refresh ---
    // Reloads the root folders off the main thread; only the newest request's result is applied.
    void refresh(bool autoRestoresRecentAccess);
    // The saved root-folder order in line with the folders shown.
    void pruneSavedOrder(const QStringList& visibleIDs);
    // Keeps the navigation stacks and focused-path starts of the visible root folders only.
    void pruneNavigationStacks(const QSet<QString>& visibleIDs);

    // --- File rows of a folder ---
    enum class FolderItemsContent { skeleton, emptyFolder, noSearchMatch, fileList };
    static constexpr double kMinimumFileListFontSize = 10;
    // Skeleton rows while a folder without items loads, a placeholder for an empty folder (never
    // for the search results) or a search without matches, else the list.
    FolderItemsContent folderItemsContent(const FinderDrawerFolder& root, const FinderDrawerFolder& current) const;
    static QString emptyFolderPlaceholder();
    static QString noSearchMatchPlaceholder();
    double fileListFontSize() const;
    // Selection from the list of `root`: the preview follows, and the folder shown is a recent
    // location (not for the search results; without refreshing a recent-location column).
    void setSelection(const QList<FinderDrawerFileItem>& items, const FinderDrawerFolder& root);
    // Whether the list of `root` previews hovered rows (preview on, this root focused).
    bool previewsHoveredRows(const FinderDrawerFolder& root) const;
    // A row rests under the pointer: it becomes the previewed file unless the rules say no.
    void hoverItem(const FinderDrawerFileItem& item, const FinderDrawerFolder& root, const FinderDrawerFolder& current);
    // A file clicked while no root is focused: the focused layout on `root`, the file previewed.
    void clickFile(const FinderDrawerFileItem& item, const FinderDrawerFolder& root);
    // Whether a drop on `target` in the list of `root` showing `current` is carried out.
    static bool acceptsDrop(const QList<QUrl>& urls, const QUrl& target, const FinderDrawerFolder& root,
                            const FinderDrawerFolder& current);

    // --- Folder list ---
    // The default sidebar places' paths, read off the main thread (none: FinderSidebarService's).
    std::function<QSet<QString>()> defaultSidebarFolderPaths;
    // The paths each once, where it first appears.
    static QStringList uniquePathsPreservingOrder(const QStringList& paths);
    // The lists after removing `path`: never added any more; hidden (at the end, once) when it
    // was not added or is a default sidebar place.
    static FinderDrawerFolderLists removingFolder(const QString& path, const FinderDrawerFolderLists& lists,
                                                  const QSet<QString>& defaultSidebarPaths);
    QStringList sidebarOrder() const;
    FinderDrawerFolderLists folderLists() const;
    // Writes both lists, each without repeats.
    void storeFolderLists(const FinderDrawerFolderLists& lists);
    // Removes a root folder from the drawer at once; the lists are written once the default
    // places are read, then the drawer refreshes.
    void deleteFolder(const FinderDrawerFolder& folder);
    // Lists the folder again, then selects the items named (one retry when none is listed yet),
    // arms the rename and drops a selection of items that are gone.
    void refreshFolder(const FinderDrawerFolder& folder, const QString& rootID, const QList<QUrl>& selectURLs,
                       const std::optional<QUrl>& renameURL, const QList<QUrl>& clearSelectionURLs,
                       bool retriesIfMissing, std::function<void()> onListed = {});
    // `onListed` runs once the listing is in and its selection and rename are set.
    void refreshFolder(const FinderDrawerFolder& folder, const QString& rootID, const std::optional<QUrl>& selectURL,
                       const std::optional<QUrl>& renameURL, std::function<void()> onListed = {});
    // Puts the listing into the first place that shows the folder.
    void replaceFolder(const FinderDrawerFolder& folder, const QString& rootID, const QList<FinderDrawerFileItem>& items);
    void selectRefreshedItems(const QList<FinderDrawerFileItem>& items, const QString& rootID);
    bool selectionContainsAny(const QSet<QString>& paths) const;
    // Refreshes the shown folder that holds `url` (paths compared with symlinks resolved); none
    // shown: the whole drawer.
    void refreshFolderContaining(const QUrl& url, const std::optional<QUrl>& selectURL);
    // The index of the first displayed root whose shown folder has the (resolved) path, given
    // the resolved paths of the shown folders in the same order.
    static std::optional<qsizetype> shownFolderIndex(const QString& parentPath, const QStringList& resolvedShownPaths);
    // Refreshes the shown folder at `path`, when one is shown (a change seen on disk).
    void refreshShownFolder(const QString& path);
    // The shown folders' paths (the visible folder of every displayed root, not the search).
    QStringList shownFolderPaths() const;
    // The sidebar layout's content height for the panel font size.
    static double sidebarContentHeight(double fontSize);
    Scheduler& scheduler() const { return *m_scheduler; }
    // The recent visits and the suppressed one as stored now.
    QList<FinderDrawerRecentVisit> storedRecentVisits() const;
    std::optional<FinderDrawerRecentVisit> storedRecentSuppression() const;
    // Focuses the visited folder (a restore of the last location).
    void restoreRecentVisit(const FinderDrawerRecentVisit& visit);

Q_SIGNALS:
    // Any state the widgets draw changed.
    void changed();

private:
    mutable std::optional<std::pair<QString, QList<FinderDrawerTagName>>> m_customTagCache;
    void listInBackground(const FinderDrawerFolder& folder, const QString& rootID);
    void runSpotlightSearch(const QString& trimmed);
    bool textMatchesKey(QStringView text, const QString& key, bool keyIsAscii) const;
    bool itemMatchesKey(const FinderDrawerFileItem& item, const QString& key) const;
    void applySizeForFolder(qsizetype entryCount);
    void writeRecentAccess(const QList<FinderDrawerRecentAccessEntry>& entries);
    void clearRecentAccessSuppression();
    // The validity test of stored visits: the seam's, else the store's (any thread).
    std::function<QList<FinderDrawerRecentAccessEntry>(const QList<FinderDrawerRecentAccessEntry>&)>
    validRecentEntriesReader() const;
    void recordRecentAccessVisit(const QUrl& url);
    void applyFocusedWidth(bool protectsResize);
    QDateTime now() const;

    void applyDrawerRefresh(const FinderDrawerRefreshInputs& inputs, const FinderDrawerRefreshResult& result);

    FinderDrawerRefresh m_drawerRefresh;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<DrawerSearchReset> m_searchReset;
    quint64 m_searchGeneration = 0;
    // Folded forms of the names outside ASCII, by name.
    mutable QHash<QString, QString> m_searchKeys;
    quint64 m_debounceTask = 0;
};

} // namespace quaymark
