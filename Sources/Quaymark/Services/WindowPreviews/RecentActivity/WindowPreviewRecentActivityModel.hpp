#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/Apps/AppMenuItem.hpp"
#include "Models/TabHistory/BrowserHistoryMenuSnapshot.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

struct PermissionActionRequest;

// What a Finder read yields: the menu bar (top-level menus with their submenus) and the sidebar.
struct WindowPreviewFinderSnapshot {
    QList<AppMenuItem> menus;
    QList<FinderDrawerFolder> folders;

    bool operator==(const WindowPreviewFinderSnapshot&) const = default;
};

// The outcome of pressing one Finder menu item.
enum class WindowPreviewFinderActionResult { success, permissionRequired, menuChanged };

// The two messages an action can end with.
enum class WindowPreviewRecentActivityAlertKind { unavailable, menuChanged };

// The pure rules the model applies to what it reads: the extractors of browser and Finder
// sections, the favicon resolver and the Finder menu locator and validator. Each may be left empty
// (no sections, no matches, no lineage, never valid).
struct WindowPreviewRecentActivityRules {
    std::function<QList<WindowPreviewRecentActivitySection>(const BrowserHistoryMenuSnapshot&, BrowserRecentActivityFamily)>
        browserSections;
    std::function<QList<WindowPreviewRecentActivitySection>(const QList<AppMenuItem>& menus,
                                                            const QList<FinderDrawerFolder>& folders,
                                                            const QSet<QString>& excludedWindowTitles)>
        finderSections;
    // Item id to the open tab it was matched with.
    std::function<QHash<QString, BrowserTabPreviewTarget>(const QList<WindowPreviewRecentActivityItem>&,
                                                          const QList<BrowserTabPreviewTarget>&)>
        faviconMatches;
    // The items whose title is, or could be, an open private tab's: never remembered, never looked up
    // beyond the cache.
    std::function<QSet<QString>(const QList<WindowPreviewRecentActivityItem>&, const QList<BrowserTabPreviewTarget>&)>
        privateTitleItemIDs;
    // The items from the top-level menu down to the item at a path; none when the path leads nowhere.
    std::function<std::optional<QList<AppMenuItem>>(const QList<int>& path, const QList<AppMenuItem>& menus)> finderLineage;
    // Whether a listed menu item still designates the same item in freshly read menus.
    std::function<bool(const AppMenuItem& listed, const QList<AppMenuItem>& listedMenus,
                       const QList<AppMenuItem>& currentMenus)>
        finderItemStillMatches;
};

// The recent-activity list under the window cards of the window-preview drawer, for the one
// application the drawer shows: a browser's History-menu entries or Finder's recent and sidebar
// folders, with their favicons and the actions that reopen them. Shows what it knows at once (the
// store's snapshot, the display remembered from the last visit, the Finder cache), then loads,
// then reloads once more (forced) shortly after a browser's first result. Every result carries the
// generation it was asked under and is dropped when the selection moved on. Main thread.
class WindowPreviewRecentActivityModel final : public QObject {
    Q_OBJECT
public:
    using BrowserLoader = std::function<void(const RunningAppInfo& app, bool force,
                                             std::function<void(BrowserHistoryMenuLoadResult)> completion)>;
    using BrowserSnapshotReader = std::function<std::optional<BrowserHistoryMenuSnapshot>(const RunningAppInfo&)>;
    using BrowserPerformer = std::function<void(const BrowserHistoryMenuNode&, const BrowserHistoryMenuSnapshot&, qint32 pid,
                                                std::function<void(BrowserHistoryMenuActionResult)> completion)>;
    using FaviconLoader = std::function<void(const QList<BrowserTabFaviconKey>&,
                                             std::function<void(QHash<BrowserTabFaviconKey, QByteArray>)> completion)>;
    using FaviconTitleLoader = std::function<void(const QString& browserIdentifier, const QStringList& titles,
                                                  std::function<void(QHash<QString, QByteArray>)> completion)>;
    using MissingFaviconLoader = std::function<void(const RunningAppInfo&, const QStringList& titles,
                                                    std::function<void(QHash<QString, QByteArray>)> completion)>;
    // Blocking reads and presses; they run off the main thread and must be safe there.
    using FinderMenuReader = std::function<QList<AppMenuItem>(const RunningAppInfo&)>;
    using FinderMenuPerformer = std::function<bool(const AppMenuItem&, const RunningAppInfo&)>;
    using FinderSidebarReader = std::function<QList<FinderDrawerFolder>()>;
    // Runs `work` off the main thread, then `resume` on it.
    using Executor = std::function<void(std::function<void()> work, std::function<void()> resume)>;
    using FinderCompletion = std::function<void(const WindowPreviewFinderSnapshot&)>;

    static constexpr int kCollapsedLimit = 5;
    static constexpr int kExpandedLimit = 20;
    static constexpr int kRememberedBrowserDisplays = 8;
    // Favicon keys learnt by application and page title; a full map starts over.
    static constexpr int kRememberedFaviconKeys = 2000;
    static constexpr Duration kFinderCacheFreshness = Duration(2000);
    // Forced reloads after failed reads of the initial load, 120 ms apart; then the load ends.
    static constexpr int kMaximumSettleRetries = 5;

    struct Dependencies {
        BrowserLoader browserLoader;
        BrowserSnapshotReader browserSnapshotReader;
        BrowserPerformer browserPerformer;
        FaviconLoader faviconLoader;
        FaviconTitleLoader faviconTitleLoader;
        MissingFaviconLoader missingFaviconLoader;
        FinderMenuReader finderMenuReader;
        FinderMenuPerformer finderMenuPerformer;
        std::function<void(const RunningAppInfo&)> finderAppActivator;
        FinderSidebarReader finderSidebarReader;
        Duration initialSettleDelay = Duration(120);
        std::function<void()> layoutDidChange;

        WindowPreviewRecentActivityRules rules;
        // Accessibility trust; called on and off the main thread. None: never trusted.
        std::function<bool()> isAccessibilityTrusted;
        // Opens a sidebar folder; answers whether it opened.
        std::function<void(const QUrl&, std::function<void(bool)> completion)> openFolder;
        std::function<void(WindowPreviewRecentActivityAlertKind)> showAlert;
        // Hands a Finder action blocked by missing Accessibility to the permission flow.
        std::function<void(PermissionActionRequest)> submitPermissionRequest;
        // The icons remembered by application and page title (persisted key to bytes).
        std::function<std::optional<QByteArray>(const QString& key)> rememberedFavicon;
        std::function<void(const QByteArray&, const QString& key)> rememberFavicon;
        // None: the global thread pool, resuming through the event loop.
        Executor executor;
        // Required.
        Scheduler* scheduler = nullptr;
        int maximumSettleRetries = kMaximumSettleRetries;
    };

    explicit WindowPreviewRecentActivityModel(Dependencies dependencies, QObject* parent = nullptr);
    ~WindowPreviewRecentActivityModel() override;

    static Executor threadPoolExecutor();
    // The key under which an item's icon is remembered: application id, line feed, title as listed.
    static QString rememberedFaviconKey(const QString& appID, const QString& title);

    // Published state.
    const QList<WindowPreviewRecentActivitySection>& sections() const { return m_sections; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    bool isInitialLoadComplete() const { return m_isInitialLoadComplete; }
    const QHash<QString, QByteArray>& faviconDataByItemID() const { return m_faviconDataByItemID; }
    bool isInteractingWithList() const { return m_isInteractingWithList; }
    void setInteractingWithList(bool interacting) { m_isInteractingWithList = interacting; }

    // The sections as the list shows them: 5 entries per section collapsed, 20 expanded; sidebar
    // folders always whole.
    QList<WindowPreviewRecentActivitySection> displayedSections() const;
    bool canExpand() const;
    WindowPreviewRecentActivityMetrics metrics() const;

    // Selection and loading.
    void select(const std::optional<RunningAppInfo>& app, std::optional<BrowserRecentActivityFamily> browserFamily,
                const QList<BrowserTabPreviewTarget>& browserTargets, const QSet<QString>& finderOpenWindowTitles);
    void clearSelection();
    void refreshIfNeeded();
    // Shares a read in flight for the same process; unforced, a read younger than 2 s answers.
    void requestFinderMenus(const RunningAppInfo& app, bool force, FinderCompletion completion = {});
    void cancelPrewarm() {}
    // The drawer closed: the list collapses and the initial load stops retrying.
    void drawerDidClose();
    std::optional<QString> selectedAppID() const;
    std::optional<RunningAppInfo> selectedApp() const { return m_selectedApp; }
    bool isFinderSelected() const;
    quint64 generation() const { return m_generation; }
    bool isLoading() const { return !m_loadTask.isEmpty(); }
    bool isSettleReloadScheduled() const { return m_initialSettleTask.isPending(); }
    bool hasFinderCache() const { return m_finderCache.has_value(); }

    // Favicons.
    void refreshFavicons();
    std::optional<QByteArray> faviconData(const WindowPreviewRecentActivityItem& item) const;
    void applyMemoryFavicons(const std::optional<QHash<QString, BrowserTabPreviewTarget>>& matches = std::nullopt);
    bool isLoadingFavicons() const { return !m_faviconTask.isEmpty(); }
    int rememberedFaviconKeyCount() const { return int(m_rememberedFaviconKeys.size()); }

    // Actions: reopens the item; the outcome arrives through the callbacks, the permission flow or
    // an alert. One action at a time; clicks meanwhile are dropped.
    void perform(const WindowPreviewRecentActivityItem& item, std::function<void()> requestBrowserAccess,
                 std::function<void()> onSuccess);
    bool isPerformingAction() const { return !m_actionTask.isEmpty(); }
    // The drawer was disabled: a running action's result is dropped.
    void cancelAction() { m_actionTask.cancel(); }
    static std::optional<BrowserHistoryMenuNode> browserNode(const QList<int>& path, const BrowserHistoryMenuNode& node);

Q_SIGNALS:
    // Any published value changed (sections, expansion, initial load, favicons).
    void changed();

private:
    struct Source {
        bool isFinder = false;
        BrowserRecentActivityFamily family = BrowserRecentActivityFamily::generic;
        bool operator==(const Source& other) const
        {
            return isFinder == other.isFinder && (isFinder || family == other.family);
        }
    };
    struct Selection {
        QString appID;
        qint32 pid = 0;
        Source source;
        bool operator==(const Selection&) const = default;
    };
    friend size_t qHash(const Selection& s, size_t seed)
    {
        return ::qHash(s.appID, seed) ^ ::qHash(s.pid, seed) ^ ::qHash(s.source.isFinder ? -1 : int(s.source.family), seed);
    }
    struct FinderCacheKey {
        QString appID;
        qint32 pid = 0;
        bool operator==(const FinderCacheKey&) const = default;
    };
    struct BrowserDisplay {
        BrowserHistoryMenuSnapshot snapshot;
        QHash<QString, QByteArray> icons;
    };
    struct FinderCache {
        FinderCacheKey key;
        WindowPreviewFinderSnapshot snapshot;
        Duration loadedAt{0};
    };
    struct FinderRequest {
        FinderCacheKey key;
        quint64 id = 0;
        std::shared_ptr<QList<FinderCompletion>> waiters;
    };
    struct RememberedFaviconTitle {
        QString appID;
        QString title;
        bool operator==(const RememberedFaviconTitle&) const = default;
    };
    friend size_t qHash(const RememberedFaviconTitle& t, size_t seed) { return ::qHash(t.appID, seed) ^ ::qHash(t.title, seed); }

    bool trusted() const;
    QList<WindowPreviewRecentActivityItem> allItems() const;
    QList<WindowPreviewRecentActivitySection> browserSections(const BrowserHistoryMenuSnapshot& snapshot) const;
    QList<WindowPreviewRecentActivitySection> finderSections() const;
    void setSections(QList<WindowPreviewRecentActivitySection> sections);
    void setFavicons(QHash<QString, QByteArray> favicons);
    void setFavicon(const QString& itemID, const QByteArray& bytes);
    void resetForSelection();
    void load(bool force);
    void applyBrowserResult(const BrowserHistoryMenuLoadResult& result);
    void scheduleInitialHistoryRefresh(const RunningAppInfo& app);
    void retryInitialLoadOrFinish(const RunningAppInfo& app);
    void finishInitialLoad();
    void rememberBrowserDisplay();

    void rememberFaviconsByTitle();
    QHash<QString, BrowserTabPreviewTarget> faviconMatches() const;
    QSet<QString> privateTitleItemIDs() const;
    void runFaviconTask(TaskSlot::Token token, quint64 generation, Selection selection);
    void loadFavicons(TaskSlot::Token token, quint64 generation, Selection selection, std::function<void()> done);
    bool isStale(const TaskSlot::Token& token, quint64 generation, const Selection& selection) const;

    void performBrowser(const WindowPreviewRecentActivityItem& item, const RunningAppInfo& app, const Selection& selection,
                        std::function<void()> requestBrowserAccess, std::function<void()> onSuccess);
    void performFinder(const WindowPreviewRecentActivityItem& item, const RunningAppInfo& app, const Selection& selection,
                       std::function<void()> requestBrowserAccess, std::function<void()> onSuccess);
    void requestFinderPermission(const WindowPreviewRecentActivityItem& item, const Selection& selection,
                                 std::function<void()> requestBrowserAccess, std::function<void()> onSuccess);
    void alert(WindowPreviewRecentActivityAlertKind kind);

    Dependencies m_deps;
    Scheduler& m_scheduler;

    QList<WindowPreviewRecentActivitySection> m_sections;
    bool m_isExpanded = false;
    bool m_isInitialLoadComplete = true;
    QHash<QString, QByteArray> m_faviconDataByItemID;

    std::optional<RunningAppInfo> m_selectedApp;
    std::optional<Selection> m_selection;
    std::optional<BrowserHistoryMenuSnapshot> m_browserSnapshot;
    QList<AppMenuItem> m_finderMenus;
    QList<FinderDrawerFolder> m_finderSidebarFolders;
    QSet<QString> m_finderOpenWindowTitles;
    QList<BrowserTabPreviewTarget> m_browserTargets;
    QHash<Selection, BrowserDisplay> m_browserDisplayCache;
    std::optional<FinderCache> m_finderCache;
    std::optional<FinderRequest> m_finderRequest;
    quint64 m_finderRequestID = 0;

    quint64 m_generation = 0;
    TaskSlot m_loadTask;
    ScheduledTask m_initialSettleTask;
    int m_initialSettlePassesRemaining = 0;
    int m_settleRetriesRemaining = 0;
    bool m_historyRefreshPending = false;
    bool m_isInteractingWithList = false;

    TaskSlot m_faviconTask;
    bool m_faviconRefreshPending = false;
    QHash<RememberedFaviconTitle, BrowserTabFaviconKey> m_rememberedFaviconKeys;

    TaskSlot m_actionTask;
};

} // namespace quaymark
