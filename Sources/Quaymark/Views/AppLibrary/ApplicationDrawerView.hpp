#pragma once

#include "Models/AppLibrary/ApplicationDrawerSection.hpp"
#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSections.hpp"
#include "Services/AppLibrary/Drawer/DrawerGridLayout.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeState.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListView.hpp"
#include "Views/AppLibrary/ApplicationDrawerDocumentModel.hpp"

#include "Foundation/Scheduler.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace quaymark {

class ApplicationDrawerController;
class ApplicationLibraryService;
class ApplicationSearchIndexer;
class ApplicationSearchRunner;
class DrawerSearchField;
class DrawerSearchReset;
class NotificationCenter;
class SkeletonIconGrid;
struct ApplicationDrawerSettings;

// What the drawer's view works with; every pointer outlives the view. Every seam left empty
// gives nothing (no links, nothing running, no store search).
struct ApplicationDrawerViewEnvironment {
    ApplicationLibraryService* library = nullptr;
    ApplicationDrawerController* controller = nullptr; // none: no holds
    Scheduler* scheduler = nullptr;
    NotificationCenter* notifications = nullptr; // none: the shared one
    // Opens a catalogue application, then tells whether it opened; the view records the launch.
    std::function<void(const LaunchpadAppInfo&, std::function<void(bool opened)>)> open;
    // Records a launch from the drawer (history and last-used date).
    std::function<void(const LaunchpadAppInfo&)> recordLaunch;
    // Locked applications' catalogue ids (their icons carry the badge).
    std::function<QSet<QString>()> lockedAppIDs;
    // The item menu of an application in a section.
    std::function<ActionMenu(const LaunchpadAppInfo&, const QString& sectionID)> appMenu;
    // The blank area's menu (empty: the icon sizes).
    std::function<ActionMenu()> drawerSettingsMenu;
    std::function<QDateTime()> now; // empty: the current time
    ApplicationDrawerSectionGridFactory makeGrid;
    // The running side of a section build over the visible applications: the running index, the
    // items, the running section with its subsections, the extra programs and the lights (none:
    // nothing runs).
    std::function<ApplicationDrawerRuntimeState(const QList<LaunchpadAppInfo>& visibleApps)> runtime;

    // The process ids of the running applications, in the workspace's order.
    std::function<QList<qint32>()> runningPIDs;
    // The pinned links shown in the drawer, and each as a link application.
    std::function<QList<ShortcutItem>()> uncommonLinks;
    std::function<LaunchpadAppInfo(const ShortcutItem&)> linkApp;
    // The hosts of the open browser tabs (ShortcutOpenIndicator::hostsOf); none: no tab is open.
    std::function<QSet<QString>()> openBrowserHosts;
    // The user's saved order of all applications (none: the default order).
    std::function<std::optional<QStringList>()> savedAllAppsOrder;
    // Whether the desktop can search a software centre, and the search (it tells whether it started).
    std::function<bool()> storeSearchAvailable;
    // The software centre's name ("GNOME Software"); none or empty: the store's own words.
    std::function<QString()> storeName;
    std::function<void(const QString& query, std::function<void(bool started)>)> openStoreSearch;
    // One informational alert with a "Got It" button; none: nothing is shown.
    std::function<void(const QString& title, const QString& message)> showAlert;
    // Closes the drawer together with the main panel; none: the controller hides the drawer.
    std::function<void()> closeDrawerAndPanel;
    // The system beep; none: the application's.
    std::function<void()> beep;
    // Handed to the list as they are (pinning, saved orders, hover bar, scroll note); none: nothing.
    std::function<QList<ApplicationDrawerHoverAction>(const LaunchpadAppInfo&)> hoverActions;
    std::function<void()> noteScrollActivity;
    std::function<void(const QStringList& ids)> commitPinnedOrder;
    std::function<void(const QStringList& ids)> commitAllOrder;
    std::function<void(const LaunchpadAppInfo& app, const std::optional<QString>& beforeID)> pinApp;
    std::function<std::optional<LaunchpadAppInfo>(const QString& dockTileKey)> dockTileApp;
    std::function<void(const QString& dockTileKey, const std::optional<QString>& beforeID)> pinDockTile;
    // Run on every show: the auto-quit timers follow the workspace; none: nothing.
    std::function<void()> syncAutoQuitTimers;
    // The number of items in the Trash (none: an empty Trash).
    std::function<int()> trashItemCount;
    // Where keystroke searches of the catalogue's index run (none: the program's pool), and from
    // how many indexed applications on they run there rather than on the main thread.
    std::function<void(std::function<void()> job)> searchRunner;
    std::optional<qsizetype> pooledSearchMinimumEntries;
};

// The application drawer's content: the header (title, running toggle, search field) over the
// loading placeholder, the scrolling document of its sections or an empty state. It holds no
// catalogue of its own; three refreshes keep its derived state (the running index, the search
// indexes and the sections) current. Main thread only.
class ApplicationDrawerView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString pinnedSectionID = application_drawer_section_ids::pinned;
    static inline const QString recentSectionID = application_drawer_section_ids::recent;
    static inline const QString allSectionID = application_drawer_section_ids::all;
    static inline const QString searchSectionID = application_drawer_section_ids::search;
    static inline const QString runningSectionID = application_drawer_section_ids::running;
    static constexpr double kLeadingPadding = 16;
    static constexpr double kTrailingPadding = 12;
    static constexpr double kBottomPadding = 16;
    static constexpr double kTitleRowHeight = 52;

    enum class Content { loading, list, empty };

    explicit ApplicationDrawerView(ApplicationDrawerViewEnvironment environment, QWidget* parent = nullptr);
    ~ApplicationDrawerView() override;

    QLineEdit* searchField() const;
    DrawerSearchField* drawerSearchField() const { return m_search; }
    QPushButton* runningToggle() const { return m_runningToggle; }
    QPushButton* storeSearchButton() const { return m_storeButton; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    ApplicationDrawerAppListView::DrawerScrollView* scrollView() const { return m_scroll; }
    const QList<ApplicationDrawerSection>& sections() const { return m_drawerSections; }
    const ApplicationDrawerRuntimeState& runtimeState() const { return m_runtime; }
    // The sections' value as last handed to the document view.
    const ApplicationDrawerAppListView& value() const { return m_value; }
    Content content() const { return m_content; }
    bool isShowingRunning() const { return m_isShowingRunning; }
    void setShowingRunning(bool showing);
    int runningCount() const { return m_runningCount; }
    int selectedSearchIndex() const { return m_selectedSearchIndex; }
    bool isSearchActive() const;
    QList<LaunchpadAppInfo> searchResultApps() const;
    std::optional<LaunchpadAppInfo> selectedSearchApp() const;
    bool isIndexReady() const { return m_indexReady; }
    const QString& searchIndexSignature() const { return m_searchIndexSignature; }
    // How many times the search indexes were asked to build (for the rebuild rules' tests).
    int searchIndexBuildCount() const { return m_searchIndexBuildCount; }
    // Below this many indexed applications a keystroke's search runs on the main thread.
    static constexpr qsizetype kPooledSearchMinimumEntries = 200;
    // Keystroke searches asked of the pool, and answers it delivered (for the tests).
    int pooledSearchCount() const { return m_pooledSearchCount; }
    int pooledAnswerCount() const { return m_pooledAnswerCount; }
    int runningIndexBuildCount() const { return m_runningIndexBuildCount; }
    const QSet<QString>& removalAnimationAppIDs() const { return m_removalAnimationAppIDs; }
    DrawerGridLayout gridLayout(double drawerWidth) const;
    ApplicationDrawerFontSizes fontSizes() const;
    QString tooltipText(const LaunchpadAppInfo& app, const QString& groupID) const;

    // The running processes changed (a launch or a quit): the index and the sections again.
    void refresh();
    // The pinned links changed.
    void reloadUncommonLinks();
    // The Trash's contents changed: the sections again when one of the links is the Trash.
    void trashInfoChanged();
    void refreshRunningIndex();
    void refreshSearchIndex();
    void refreshDisplayGroups();
    // The drawer was shown or closed (its notifications call these).
    void drawerDidShow();
    void drawerDidClose();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmptyView();
    void libraryChanged();
    void searchTextChanged();
    // Whether a search of the catalogue's index runs on the pool (a long one) and, when it does,
    // its answer for the current query; none while that answer has not come yet.
    bool searchesOnThePool() const;
    std::optional<QList<LaunchpadAppInfo>> pooledSearchResults();
    void applyValue();
    void applyHeader();
    ApplicationDrawerSectionsInput sectionsInput() const;
    ApplicationDrawerGridApp gridApp(const LaunchpadAppInfo& app) const;
    bool openApp(const LaunchpadAppInfo& app);
    void submitSearch();
    void escapeSearch();
    void closeDrawerAndPanel();
    void openStoreSearch(const QString& query);
    // A kept query is selected only when the drawer shows again after a close (typing then
    // replaces it); a show of the drawer still on screen leaves what is being typed alone.
    void resetSearchPromptIfNeeded(bool reopened);
    void focusSearchField();
    void beep() const;
    QDateTime now() const;
    ApplicationSearchAliases aliases() const;
    std::optional<LaunchpadAppInfo> matchedLibraryApp(const ShortcutItem& link) const;
    // The pinned link a link tile stands for; none: not a link tile.
    std::optional<ShortcutItem> uncommonLink(const LaunchpadAppInfo& linkApp) const;
    // What a link tile's light follows: its site's tabs, or the application behind it.
    std::optional<ApplicationDrawerLinkLightTarget> linkLightTarget(const LaunchpadAppInfo& linkApp) const;
    void joinLinkLights();

    ApplicationDrawerViewEnvironment m_environment;
    std::unique_ptr<ApplicationDrawerSettings> m_settings;
    std::unique_ptr<ApplicationSearchIndexer> m_indexer;
    std::unique_ptr<ApplicationSearchRunner> m_searchRunner;
    std::unique_ptr<DrawerSearchReset> m_searchReset;
    QObject m_observerContext;

    // Widgets.
    QLabel* m_title = nullptr;
    QPushButton* m_runningToggle = nullptr;
    DrawerSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    SkeletonIconGrid* m_skeleton = nullptr;
    ApplicationDrawerAppListView::DrawerScrollView* m_scroll = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QPushButton* m_storeButton = nullptr;

    // State.
    QString m_searchText;
    bool m_isShowingRunning = false;
    bool m_isRecentExpanded = false;
    bool m_didAppear = false;
    bool m_closedSinceShow = true; // no show yet, or a close announced since the last
    ApplicationDrawerRuntimeState m_runtime; // the last running side built
    QList<qint32> m_runningPIDsAtLastShow;
    std::shared_ptr<const ApplicationSearchService::Index> m_searchIndex;
    quint64 m_searchIndexVersion = 0; // raised with every index that arrives
    // The pooled search's newest answer, and the query and index version it was asked for.
    struct PooledSearch {
        QString query;
        quint64 indexVersion = 0;
    };
    std::optional<PooledSearch> m_pendingSearch;
    std::optional<std::pair<PooledSearch, QList<LaunchpadAppInfo>>> m_searchAnswer;
    ApplicationSearchService::Index m_pinnedLinkSearchIndex;
    QString m_searchIndexSignature;
    bool m_indexReady = false;
    int m_searchIndexBuildCount = 0;
    int m_pooledSearchCount = 0;
    int m_pooledAnswerCount = 0;
    int m_runningIndexBuildCount = 0;
    QList<ApplicationDrawerSection> m_drawerSections;
    int m_runningCount = 0;
    QHash<QString, ApplicationDrawerRuntimeItem> m_runtimeItemsByAppID;
    int m_drawerVisibleAppCount = 0;
    QSet<QString> m_removalAnimationAppIDs;
    QList<LaunchpadAppInfo> m_knownApps; // the library's list as the view last saw it
    // A catalogue change waiting for the next turn of the loop (changes in one turn make one).
    bool m_catalogChangePending = false;
    QSet<QString> m_pendingRemovedAppIDs;
    bool m_pendingIDsChanged = false;
    int m_selectedSearchIndex = 0;
    int m_scrollResetToken = 0;
    QList<ShortcutItem> m_uncommonLinks;
    bool m_trashHasItems = false;
    Content m_content = Content::loading;
    ApplicationDrawerAppListView m_value;
    QSet<QString> m_locked;
};

} // namespace quaymark
