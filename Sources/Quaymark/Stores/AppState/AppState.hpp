#pragma once

#include "Stores/AppState/NowPlaying/AppStatePlayers.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace quaymark {

// The one model object of the program: the panel, the drawers and the settings read its published
// values and change anything only through its operations. Main thread only. Each published value
// changes through a setter that compares first and then signals. The values, their signals and
// read accessors and the tuning constants are AppStatePublishedValues'; the operations of one concern
// each are in the layers between (auto-quit, permission gates, conversations, volumes, the Trash, tab
// history, quitting and windows, players); this class adds the rest.
class AppState final : public AppStatePlayers, public PanelControllerState {
    Q_OBJECT
    friend class AppStateAutoQuit;
    friend class AppStateTabPermissions;
    friend class AppStateConversations;
    friend class AppStateVolumes;
    friend class AppStateTrashActions;
    friend class AppStateTabHistory;
    friend class AppStateWindows;
    friend class AppStatePlayers;
public:
    explicit AppState(Environment environment, QObject* parent = nullptr);
    ~AppState() override;

    // The program's instance, created on first use from the process-wide services and kept until exit.
    static AppState& shared();
    // Makes the given instance the shared one (a host that builds its own environment); before
    // the first use of shared() only.
    static void installShared(std::unique_ptr<AppState> state);

    // How long after a change of the window list the shown panel's listed windows are read again:
    // a drawer draws the change first, and a burst of changes (a title typed into) is read once.
    static constexpr Duration listedWindowsRefreshDelay{50};

    // ---- Published values ------------------------------------------------------------------------
    const AppSettings& settings() const override { return m_panel.settings; }
    // Stores, then normalises and saves (the panel frame and pinned mode follow).
    void setSettings(AppSettings settings);
    // Publishes the flag, then stores it as the configuration's systemDockDisabled.
    void setSystemDockDisabled(bool disabled);
    // Publishes the set, then stores it in the configuration document (which writes only when the
    // document changes).
    void setUncommonShortcutIDs(QSet<QUuid> ids);
    // Marks one shortcut uncommon or common again, then stores the set the same way.
    void setShortcutUncommon(bool isUncommon, const QUuid& id);
    // The application's access snapshot when it was taken for the application's current process.
    std::optional<BrowserProgramAccessSnapshot> browserProgramAccessSnapshot(const RunningAppInfo& app) const;
    // Publishes a complete new map of access snapshots (nothing when it is the same).
    void applyBrowserProgramAccessSnapshots(QHash<QString, BrowserProgramAccessSnapshot> snapshots);
    // Asks the user, one program after the other, for the permissions the programs need, through
    // the permission flow; titled with featureName, else the program's guide title and its name.
    void requestBrowserProgramAccess(QList<RunningAppInfo> apps, std::optional<QString> featureName);

    // ---- Start-up --------------------------------------------------------------------------------
    void loadInitialRunningApps();
    QCoro::Task<void> start(FullDiskAccessSnapshot fullDiskAccessSnapshot);
    void updateFullDiskAccessSnapshot(const FullDiskAccessSnapshot& snapshot);
    void applyMenuBarBadgeCounts();
    void refreshNowPlayingAfterAudioChange();

    // ---- Running applications --------------------------------------------------------------------
    void refreshRunningApps(bool refreshBadges, bool refreshPanelDetails);
    // Waits 0.35 s, then refreshes (every request refreshes; nothing is collapsed).
    void refreshRunningAppsSoon(bool refreshBadges, bool refreshPanelDetails);
    void refreshBadgesForMenuBar();
    // The panel's appearance: two rebuilds, 250 ms and 650 ms later.
    void refreshRunningAppsAfterPanelSettles();
    void refreshPanelDetailsSoon();

    // Brings an application forward as its Dock icon would, then refreshes the list and its badges.
    void activateLikeDock(const RunningAppInfo& app);

    // ---- The panel -------------------------------------------------------------------------------
    void setPinnedScreenID(std::optional<quint32> displayID) override;
    // The panel appeared: re-probe the browser permissions of the running applications.
    void refreshBrowserProgramAccess() override;
    // The batch of refreshes run once the panel has just been shown.
    void refreshPanelContent(bool refreshBadges) override;
    void clearBrowserTabShortcutTarget() override;

    // ---- Refresh loop ----------------------------------------------------------------------------
    void refreshPeriodic();
    void notePanelScrollActivity();
    // Ends a rest of the hidden panel's tick: the next tick falls on the next second of its phase.
    void wakeRefreshTick();

    // ---- Auto-quit -------------------------------------------------------------------------------
    // The light to show for a raw state: running becomes the dot unless auto-quit is on and some
    // rule (the default choice or an application's own) can quit an application.
    RunningStatusLightState displayedRunningLightState(RunningStatusLightState state) const;
    // Switches the VPN client's connection and reads its state again shortly after.
    void toggleShadowrocketVPN();

    // ---- Auto-quit rules and the timer check -------------------------------------------------------

    // ---- Quitting, relaunching, windows ---------------------------------------------------------------
    // Closes the window by the route of its application.
    void close(const WindowInfo& window);

    // ---- Players ---------------------------------------------------------------------------------



    // ---- Tabs ------------------------------------------------------------------------------------
    // The tab reads replace whole maps; an equal map does nothing.
    void setChromeTabsByChromeWindowID(QHash<QString, ChromeWindowTabsInfo> tabs);
    void setGenericTabsByWindowID(QHash<quint32, GenericWindowTabsInfo> tabs);
    void recordBrowserTabActivity();
    void refreshGenericTabAudioStates();
    void updateVisibleLoadingBrowserTabs();

    // ---- Favicons --------------------------------------------------------------------------------
    // Where a running browser keeps its page icons; its fallback icon is rendered once per
    // application id and kept.
    GenericTabIconContext genericTabIconContext(const RunningAppInfo& app);
    // The context of the first running application whose bundle identifier equals the key's
    // browser ignoring case; none when no such application runs.
    std::optional<GenericTabIconContext> browserFaviconContext(const BrowserTabFaviconKey& key);
    // An application icon as a 128 × 128 pixel PNG (drawn at 64 × 64 points, two pixels a point);
    // none for an icon that cannot be drawn or encoded.
    static std::optional<QByteArray> tabFallbackIconPNG(const QIcon& image);
    // A key newly seen on a tab is queued (false: its browser is not running, nothing queued).
    bool queueObservedBrowserFavicon(const BrowserTabFaviconKey& key, bool allowsTimedFallback);
    // A key's tab was seen not loading: its entry becomes ready (queued first when missing).
    bool markBrowserFaviconReady(const BrowserTabFaviconKey& key);
    // The keys a refresh pass reads, after the entries expired by now are dropped; a fallback
    // pass marks them tried.
    QList<BrowserTabFaviconKey> selectPendingBrowserFavicons(bool isFallback);
    // A pass found the icon of a key: its entry is done.
    void finishPendingBrowserFavicon(const BrowserTabFaviconKey& key);
    // Drops the expired entries and those whose key no published tab has any more.
    void prunePendingBrowserFaviconRefreshes();
    void pruneExpiredBrowserFaviconRefreshes();
    // The favicon keys of every published tab, scripted and generic.
    QSet<BrowserTabFaviconKey> publishedBrowserFaviconKeys() const;

    // ---- Conversations ---------------------------------------------------------------------------


    // ---- Background reads ------------------------------------------------------------------------
    void refreshFullDiskAccessInBackgroundIfNeeded();
    void refreshMountedVolumes();
    void refreshTrashInfo();
    // Waits 0.12 s, then reads the Trash; a newer request replaces the waiting one.
    void refreshTrashInfoSoon();
    // Waits 0.65 s, then refreshes the volumes and re-targets the Trash monitor (every request).
    void refreshMountedVolumesSoon();
    // The watch on the Trash folders (read-only: what is watched and what it has reported).
    const TrashDirectoryMonitor& trashDirectoryMonitor() const;
    // Emptying the Trash: a read under way is stale, the summary is empty until the next read.
    void noteTrashEmptied();
    quint64 permissionRefreshGeneration() const;
    void refreshShadowrocketInfo(bool force);

    // ---- Volumes ---------------------------------------------------------------------------------
    // The alert of a failed eject, naming the application that kept the disk busy when known.
    void showVolumeEjectAlert(const MountedVolumeInfo& volume, const std::optional<QString>& blockingApplicationName);

    // ---- Trash actions ---------------------------------------------------------------------------
    // Activates the program and runs the alert modally, as the central state's own alerts.
    int runAlert(QMessageBox& alert) { return runVisibleAlert(alert); }

    // ---- Shortcuts and the Dock row --------------------------------------------------------------
    // A click on a pinned shortcut: the Trash, an open tab showing the shortcut's page, or the
    // shortcut's own target.
    void launch(const ShortcutItem& shortcut);
    // Opens each file, folder or link as a shortcut to it would (its type's default application);
    // `failed` hears each one nothing opened.
    void openInDefaultApplications(const QList<QUrl>& urls, std::function<void(const QUrl&)> failed);
    // Keeps the application in the Dock row (moved to the end) or stops keeping it, saves the
    // list and rebuilds the running applications.
    void setKeptInDock(bool kept, const RunningAppInfo& app);
    // Replaces the kept applications, saves them and rebuilds the running applications.
    void setKeptApps(QList<KeptDockApp> apps);
    void refreshBrowserProgramAccess(const QList<RunningAppInfo>& apps, bool marksCheckingBeforeProbe);

    // ---- Browser windows and programs ------------------------------------------------------------
    // Running, not Finder, given a child list, and not an AI-assistant program.
    bool isTrackedBrowserApp(const RunningAppInfo& app) const;
    // One of the four AI-assistant applications whose conversations the panel lists.
    static bool isConversationApp(const RunningAppInfo& app);
    // Origins as stored, sizes of the normalised rectangles, each within the tolerance; a
    // difference that is not a number is never close. Scripted window bounds match with 4 points.
    static bool framesAreClose(const QRectF& a, const QRectF& b, double tolerance);
    // The browsers and AI-assistant programs among the applications, in their order. Reads the
    // Chromium-browser cache only; examines nothing on disk.
    QList<BrowserProgramDescriptor> browserProgramDescriptors(const QList<RunningAppInfo>& apps) const;
    // One window scan of the tracked browsers (or of the one application), off the main thread,
    // unless a drag, a scroll within 1.2 s or a hidden panel without tab previews holds it back.
    // A request while a scan runs becomes one more scan after it. force changes nothing.
    void refreshBrowserWindowInventory(bool force, const std::optional<QString>& onlyAppID);
    // The tab topic's accessibility tab scan ended: a window refresh it held back runs now.
    void accessibilityTabScanDidEnd();
    const BrowserWindowInventoryRefreshGate& browserWindowInventoryState() const;

    // ---- Browser tab observation -----------------------------------------------------------------
    void scheduleBrowserTabPreviewStartupObservation();
    void scheduleBrowserTabObservationRefresh(const std::optional<QString>& bundleIdentifier);
    void refreshBrowserTabPreviewsInBackgroundIfNeeded();
    bool isTabPreviewFeatureOn() const;

    // ---- Browser tab actions: permission gate, failure notices, batch selection, moves -----------

    // The close key on a selection of two tabs or more takes the selection (removing it) to close
    // it as one batch; any other key, or a smaller selection, leaves it and acts on the target.
    std::optional<BrowserTabShortcutBatchSelection> takeBrowserTabShortcutCloseBatch(BrowserTabShortcutAction action);

    // ---- Browser tab keys: the target, its generations and the actions on it (main thread) ------
    // Stores the target under a new generation (emptying the queued repeats) and answers it.
    quint64 selectBrowserTabShortcutTarget(BrowserTabShortcutTarget target);
    // Only while the selection is current for `generation`: the target moves on under the next one.
    std::optional<quint64> replaceBrowserTabShortcutTarget(BrowserTabShortcutTarget target, quint64 generation);
    // Removes the target under a new generation, stopping the work started for it; answers it.
    quint64 clearBrowserTabShortcutTargetNow();
    bool clearBrowserTabShortcutTarget(quint64 ifCurrentGeneration);
    void invalidateBrowserTabShortcutInteractions(quint64 generation);
    // The selected tab rows of one window: the focused one (or the last kept) becomes the target,
    // all of them the batch selection; none kept, or no process identity, clears the target.
    void updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& genericTabs, const GenericTabInfo& focusedTab);
    void updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& chromeTabs, const ChromeTabInfo& focusedTab);
    // Same process, and its tab still in the window the panel lists (a Chrome tab by both its ids).
    bool isCurrentBrowserTabShortcutTarget(const BrowserTabShortcutTarget& target) const;
    // The Chrome tab (same id and Chrome tab id) is still in its window's cached list.
    bool isCurrentChromeTab(const ChromeTabInfo& tab) const;
    // The tab a closing batch continues with, in the target's window as listed now.
    std::optional<BrowserTabShortcutTarget> browserTabShortcutContinuationTarget(const BrowserTabShortcutBatchSelection& batch,
                                                                               const BrowserTabShortcutTarget& target) const;
    bool hasBrowserTabShortcutSelection() const override;
    void performPanelBrowserTabShortcut(BrowserTabShortcutAction action) override;
    // A tab key on a tab read through Accessibility: after the permission gate; with no
    // interaction generation the tab is selected as the target first. Ignored during a tab move.
    void performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab,
                                const BrowserTabShortcutProcessIdentity& expectedProcess,
                                std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan);
    // The same for a Chrome tab, behind Chrome's permission gate (with its fast path for close).
    void performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab,
                                const BrowserTabShortcutProcessIdentity& expectedProcess,
                                std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan);

    // A Chrome tab move, around the browser's move: the start publishes the lists with the move
    // applied (false, with a beep, while another move runs); the end handles the outcome and
    // rescans Chrome.
    bool beginChromeTabMove(const ChromeTabInfo& source, const ChromeWindowTabsInfo& destination, int destinationIndex);
    void finishChromeTabMove(ChromeTabMoveOutcome outcome);
    // After a failed move: the lists from before it come back unless newer ones were published.
    void rollbackPendingChromeTabMovePresentation();
    // Shows a move of another browser's tab at once (none when it cannot be pictured).
    void beginGenericTabMovePresentation(const GenericTabInfo& source, const WindowInfo& destinationWindow,
                                         int destinationIndex);
    void finishGenericTabMovePresentation(bool moved);
    Duration genericTabMovePresentationNow() const;
    // A fresh scan with the pending move laid over it; drops the pending move once a scan shows
    // it or it has expired.
    QHash<quint32, GenericWindowTabsInfo> reconcilePendingGenericTabMovePresentation(QHash<quint32, GenericWindowTabsInfo> tabs);
    // A tab move in a browser read through Accessibility, off the main thread; a tab that did not
    // move starts the Accessibility failure check (with the automation permission the move used).
    void moveBrowserTabAfterPermission(const BrowserAccessibilityTabMoveRequest& request,
                                       const std::optional<QuaymarkPermission>& automationPermission = std::nullopt);
    // Makes a Chrome tab the tab keys' target and switches Chrome to it (a beep during a tab
    // move, without a running Chrome, or while a permission check of a switch or a failure runs).
    void select(const ChromeTabInfo& chromeTab);

    // ---- Window and tab activation; tab-preview targets and observation ----------------------
    // Brings a window to the front behind the "Activate Window" permission gate: an off-screen
    // Chrome window with a known Chrome id through Chrome's script, a Dia window through Dia's
    // focus, other browser windows through the Accessibility restore, every other window (and an
    // on-screen Chrome window) by raising it and activating its application.
    void activate(const WindowInfo& window);
    // Brings a tab of a browser read through Accessibility (Dia included) forward and makes it the
    // tab keys' target; its window's cached list marks it selected at once.
    void select(const GenericTabInfo& genericTab);
    // The tab is still in its window's cached list, shown for the same process.
    bool isCurrentGenericTab(const GenericTabInfo& tab) const;
    // Opens a new tab in a browser through its own New Tab command, behind its access permissions.
    void newBrowserTab(const RunningAppInfo& app);
    // Every Chrome tab, then every other browser's tab, as preview targets (equal keys once).
    QList<BrowserTabPreviewTarget> browserTabPreviewTargets() const;
    // One observation pass: the frontmost browser's windows and tabs read again (every browser's
    // while the panel shows), then the targets handed over. Ends early when `token` is cancelled
    // while it waits for the window scan.
    QCoro::Task<void> refreshBrowserTabPreviewObservationPass(TaskSlot::Token token = {});
    // The observation refresh for a browser that came to the front.
    void refreshObservedBrowser(const QString& bundleIdentifier);

    // ---- Generic tab inventory: Dia and Accessibility reads, their merge, interaction refresh ----
    // Reads the tabs of the browsers read through Accessibility among the applications, off the
    // main thread, and merges them. Unforced: only while the panel shows, 4 s after the last start
    // and not while a read runs; forced: a request during a read runs once more after it.
    // Forced or not, no read is made while the last whole read still holds: the service's read
    // inputs, the targets and what the read left all stay, and the read took nothing from session
    // files.
    void refreshAccessibilityTabs(const QList<RunningAppInfo>& apps, bool force, bool preserveUnobservedTabs);
    bool isRefreshingAccessibilityTabs() const;
    // Tab actions drop an Accessibility read in flight: it publishes nothing when it returns.
    void invalidateAccessibilityTabRefresh();
    // Reads the tabs of Dia's windows among the applications through the Dia service, off the
    // main thread, and merges them. Unforced: only while the panel shows, 1 s after the last
    // start and not while a read runs; forced: a request during a read runs once more after it.
    // Forced or not, no read is made while the last whole read still holds (the service's listing
    // generation, the windows read and what the read left all stay, for at most
    // diaSettledReadLifetime: a tab's fallback icon is looked for again after that long).
    void refreshDiaTabs(const QList<RunningAppInfo>& apps, bool force, bool preserveUnobservedTabs);
    bool isRefreshingDiaTabs() const;
    // The generation of each kind's reads: it moves on with every start (and, for Accessibility,
    // when a tab action drops the read in flight).
    quint64 diaTabsRefreshGeneration() const;
    quint64 accessibilityTabsRefreshGeneration() const;
    // The windows to read per browser process, with the access token of each window.
    GenericTabScanTargets accessibilityTabScanTargets(const QList<RunningAppInfo>& apps, bool includeAccessibilityTargets,
                                                      bool includeDiaTargets);
    std::optional<GenericWindowTabsInfo> genericTabs(const WindowInfo& window) const;
    // A tracked browser other than Chrome: Dia, or one whose access is unlocked for its process.
    bool canReadGenericTabs(const RunningAppInfo& app) const;
    // Merges a read into the published map (retention of addresses and icons, miss counts,
    // pending closes) and publishes it only when it changed. A read that did not succeed
    // changes no window.
    void updateGenericTabs(const AccessibilityTabsSnapshot& snapshot, const QSet<quint32>& currentWindowIDs,
                           bool preserveUnobservedWindows, const std::optional<QSet<QString>>& diaLoadingTabIDs);
    void pruneGenericTabs(const QSet<quint32>& keeping);
    QHash<quint32, GenericWindowTabsInfo> genericTabsWithoutPendingClosedTabs(QHash<quint32, GenericWindowTabsInfo> tabs) const;
    void notePendingClosedGenericTabs(const QSet<QString>& tabIDs);
    // A click or tab shortcut in another application: schedules the interaction refresh when the
    // frontmost application is a browser whose access is unlocked.
    void handleBrowserInteraction(const BrowserTabInteractionFilter::Interaction& interaction);
    // Replaces the pending interaction refresh with one 80 ms later; a request that replaces one
    // still waiting keeps the window-inventory (and, for the same browser, tab-list) wish of it.
    void scheduleBrowserTabInteractionRefresh(const QString& bundleIdentifier, std::optional<BrowserProgramScanToken> accessToken,
                                              bool refreshesWindowInventory, bool refreshesTabList);
    // ---- Favicon refresh: observations, the pending queue, storage changes and the cache sync ----
    // What a tab-map merge calls before it publishes a new map (with the loading ids it stores
    // beside it): the favicon observations of the stored and the new map are compared and the
    // changes queued. After publishing, the merge calls scheduleBrowserTabFaviconSync(); the map
    // setters prune the queue themselves.
    void noteChromeTabMapWillChange(const QHash<QString, ChromeWindowTabsInfo>& next, const QSet<QString>& nextLoadingTabIDs);
    void noteGenericTabMapWillChange(const QHash<quint32, GenericWindowTabsInfo>& next,
                                     const QSet<QString>& nextDiaLoadingTabIDs);
    // Queues the changed keys (not ready; a timed fallback for those without a loading state) and
    // makes the settled keys ready; a ready key is looked up 180 ms later, a fallback 1.8 s later.
    void handleBrowserFaviconObservationChanges(const BrowserFaviconObservationChanges& changes);
    // A reloaded tab: queued not ready; every browser but Dia (which reports loading) gets the
    // timed fallback.
    void requestBrowserFaviconRefresh(const GenericTabInfo& tab);
    // The user worked in the browser: its active Chrome tab, else the selected tab of one of its
    // windows, is queued.
    void requestActiveBrowserFaviconRefresh(const RunningAppInfo& app);
    // The favicon files of these applications changed: their queued keys become ready and are
    // looked up 220 ms later.
    void handleBrowserFaviconStorageChange(const QSet<QString>& contextIDs);
    // Writes the icons into both published tab maps (a map is republished only when a tab got
    // different bytes). Without replacing, only tabs without an icon (or with their browser's
    // icon) take one.
    void applyCachedBrowserTabFavicons(const QHash<BrowserTabFaviconKey, QByteArray>& dataByKey, bool replacesExisting);
    // Stores the icons the panel shows (never a private tab's) in the tab-preview cache and gives
    // tabs without an icon the cache's; the newest request supersedes earlier ones.
    void scheduleBrowserTabFaviconSync();
    BrowserFaviconRuntimeStatus browserFaviconRuntimeStatus() const;
    // Icons for the recent-activity titles of a running browser whose access is unlocked: what
    // is known at once, and for the rest one title lookup in its browser's files (one at a time in
    // the program, each browser at most every 30 s); found icons are announced by
    // "Quaymark.browserFaviconsDidChange" with the browser's bundle identifier in the user info.
    QCoro::Task<QHash<QString, QByteArray>> recentActivityFavicons(QStringList titles, RunningAppInfo app);
    // ---- Chrome tab inventory --------------------------------------------------------------------
    // Start of the last Chrome read (monotonic); none before the first.
    std::optional<Duration> lastChromeTabsRefreshAt() const;

    // Starts one read of Chrome's windows and tabs when the gates allow: no tab move, Chrome
    // running with windows, its access unlocked; unforced only while the panel shows, at most once
    // a second (unless favicons are asked for) and not while a read runs. A forced read makes the
    // running one stale. The read publishes only while its generation and scan token are current.
    void refreshChromeTabs(const QList<RunningAppInfo>& apps, bool force, std::optional<bool> includeFavicons,
                           bool preserveUnobservedTabs);
    // A forced read when nothing is known of Chrome's tabs, at most once in 0.8 s.
    void refreshChromeTabsFromLookupIfNeeded();
    // The stored Chrome window shown for a system window: by the active tab's title, the mapping,
    // the window number, then the frame; none (and a lookup refresh) when nothing tells.
    std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo& window);
    // Carries the window mapping over to the windows of a new running list.
    void preserveChromeWindowMapping(const QList<RunningAppInfo>& apps);
    // Mapping entries for these windows of Chrome from the browser window registry.
    void restoreChromeWindowMappingIfNeeded(const RunningAppInfo& app, const QList<WindowInfo>& windows);
    // Whether a fresh tab list (by system window) changes what the player widget reads.
    bool shouldRefreshNowPlayingFromChromeTabs(const QHash<QString, ChromeWindowTabsInfo>& previousTabsByChromeWindowID,
                                               const QHash<quint32, ChromeWindowTabsInfo>& nextTabsByWindowID) const;
    // Reads the play state of the Chrome tabs the players show, off the main thread.
    void syncChromePlayerStates();

    // Stores an accepted read: closed tabs hidden, favicons kept, audio states applied, the
    // window maps rebuilt and the registry told; publishes only what changed.
    void updateChromeTabs(const QHash<quint32, ChromeWindowTabsInfo>& tabsByWindowID,
                          const QHash<quint32, QRectF>& windowFrameByID,
                          const QHash<QString, ChromeTabAudioState>& audioStatesByTabID, const QSet<QString>& loadingTabIDs,
                          const std::optional<QSet<QString>>& liveChromeWindowIDs);
    // The map without the tabs closed from the panel that it still lists; forgets those it no
    // longer lists.
    QHash<quint32, ChromeWindowTabsInfo> chromeTabsWithoutPendingClosedTabs(QHash<quint32, ChromeWindowTabsInfo> tabs);
    // A tab closed from the panel stays hidden until a read confirms it gone.
    void notePendingClosedChromeTabs(const QSet<QString>& tabIDs);
    void forgetPendingClosedChromeTabs(const QSet<QString>& tabIDs);
    // Shows a tab the panel just created, active, at its position (1-based); an unknown window
    // gets a forced read instead.
    void insertChromeTab(const ChromeTabInsertionResult& insertion, const QString& title, const QString& url,
                         const std::optional<QByteArray>& faviconData);
    void applyChromeTabAudioStates(const QHash<QString, ChromeTabAudioState>& states);
    void updateChromeWindowFrame(quint32 systemWindowID, const QString& chromeWindowID);

    // ---- Tab recency keys and closed-tab tracking ------------------------------------------------

    // ---- Browser program access -----------------------------------------------------------------
    // The token a scan of the app takes when it starts: from the app's unlocked snapshot for its
    // current process; none otherwise (the scan does not run).
    std::optional<BrowserProgramScanToken> browserProgramScanToken(const RunningAppInfo& app) const;
    // Whether results of a scan started under the token may still be applied: the program's
    // snapshot is unlocked with the token's process and generation, and the first running app of
    // that id still has the token's process.
    bool isBrowserProgramScanTokenCurrent(const BrowserProgramScanToken& token) const;
    // Brings the snapshots in line with the programs among the apps: a new checking snapshot for a
    // program that is new or whose process, kind or permissions changed; entries of programs gone
    // are removed. True when a snapshot was created or replaced.
    bool reconcileBrowserProgramAccess(const QList<RunningAppInfo>& apps);
    // A new checking snapshot, under a new generation, for every descriptor.
    void markBrowserProgramAccessChecking(const QList<BrowserProgramDescriptor>& descriptors);
    // The end of a probe run: decides each program's state from what the run read (a run that is
    // no longer the latest changes nothing), then ends the run and starts the one asked for meanwhile.
    void applyBrowserProgramPermissionResult(const QList<BrowserProgramDescriptor>& descriptors,
                                             TCCPermissionStatus accessibilityStatus,
                                             const QHash<QString, TCCPermissionStatus>& automationStatuses,
                                             const FullDiskAccessSnapshot& fullDiskAccess, quint64 resultGeneration);
    // While the panel is shown: one recovery per (program, unlocked access generation), then a
    // window scan of all programs.
    void scheduleBrowserProgramRecoveriesIfNeeded();
    // The recoveries a finished window scan covered (equal and current tokens) end with forced
    // tab and conversation refreshes; true when one did.
    bool completePendingBrowserProgramRecoveries(const QHash<QString, BrowserProgramScanToken>& coveredBy);
    bool isRefreshingBrowserProgramPermissions() const;
    bool needsBrowserProgramPermissionRefreshAfterCurrentRun() const;

    // ---- Browser window inventory ----------------------------------------------------------------
    // Running, not Finder, and given a child list of windows (browsers and AI-assistant apps).
    bool isVerticalListApp(const RunningAppInfo& app) const;
    // The apps with the windows of vertical-list apps replaced by the registry's remembered ones,
    // unless both lists agree in windows, owners and titles (then the current frames stay).
    QList<RunningAppInfo> mergingStableBrowserWindows(QList<RunningAppInfo> apps) const;
    // The vertical-list apps (or the one given) whose access is unlocked for their process, each
    // with all its processes, and the token each scan result must still match.
    BrowserWindowScanRequest browserWindowScanTargets(const std::optional<QString>& onlyAppID) const;
    // Merges a scan (already reduced to current tokens) through the registry; true when an app's
    // window list changed.
    bool applyBrowserWindowInventory(const BrowserWindowInventorySnapshot& snapshot);
    // One window scan 0.35 s after the last of a burst of requests.
    void refreshBrowserWindowInventorySoon();
    // Forgets one closed window in the registry, the app's list and the tab maps at once.
    void removeBrowserWindowFromState(const WindowInfo& window, const QString& appID);
    // Keeps the History-menu snapshots warm for the supported, unlocked browsers.
    void prefetchBrowserHistoryMenus(const QList<RunningAppInfo>& apps);
    // An Accessibility tab scan asked for during a window scan: it runs when the window scan ends.
    void deferAccessibilityTabRefreshUntilBrowserWindows();

    // ---- Panel upkeep ----------------------------------------------------------------------------
    // A force quit was asked for: the app keeps the force-quit action until it is gone.
    QUuid recordForceQuitRequest(const QString& appID);
    // Forgets the force-quit requests of apps that neither the snapshot nor the workspace lists.
    void pruneForceQuitRequests(const QList<RunningAppInfo>& apps);

    // ---- Browser tab keys: the runs on a tab, their completion and the menus' entries -----------
    // A tab key from a tab's menu: on a Chrome tab, for the running Chrome process; on another
    // browser's tab, for the tab's process. Beeps when that process cannot be told.
    void performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab);
    void performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab);
    // After the permission gate: the run on another browser's tab through the interaction
    // coordinator, with the tab count watched for a close or a reopen. Returns at once.
    void performBrowserShortcutAfterPermission(BrowserTabShortcutAction action, const GenericTabInfo& tab,
                                               const BrowserTabShortcutProcessIdentity& expectedProcess,
                                               std::optional<quint64> interactionGeneration, bool repeatAlreadyBegan);
    // After the permission gate: the run on a Chrome tab, one step on the serial tab executor (the
    // close script, or the tab selected and the key posted to Chrome). Returns at once.
    void performChromeBrowserShortcutAfterPermission(BrowserTabShortcutAction action, const ChromeTabInfo& tab,
                                                     const BrowserTabShortcutProcessIdentity& expectedProcess,
                                                     std::optional<quint64> interactionGeneration,
                                                     bool repeatAlreadyBegan);
    // A Chrome permission check that a Chrome tab switch waits for under an interaction
    // generation: the tab keys on Chrome beep meanwhile. The hold ends with the check's answer and
    // also when another request replaces the check, so the keys never stay refused.
    void runAfterChromeAutomationPermissionHoldingShortcutProbe(quint64 generation, const QString& featureName,
                                                                PermissionResumePolicy resumePolicy,
                                                                std::function<bool()> isStillValid,
                                                                std::function<void()> action);

private:
    // The common start of a run: the generation it runs under (selecting the tab as the target
    // when none is given) and the press registered in the repeat table; none when the press was
    // queued behind a running one.
    std::optional<quint64> beginBrowserTabShortcutRun(BrowserTabShortcutAction action, const BrowserTabShortcutTarget& target,
                                                      std::optional<quint64> interactionGeneration,
                                                      bool repeatAlreadyBegan);
    void finishGenericBrowserShortcut(const BrowserTabShortcutRepeatRequest& request, BrowserInteractionResult result,
                                      const std::optional<GenericTabInfo>& activeTab);
    void finishChromeBrowserShortcut(const BrowserTabShortcutRepeatRequest& request,
                                     const std::optional<BrowserTabShortcutChromeExecutionOutcome>& outcome);
    // A successful run moves the target on to the next tab and replays a queued press there.
    void completeBrowserTabShortcut(const BrowserTabShortcutRepeatRequest& request,
                                    const std::optional<BrowserTabShortcutTarget>& next);
    // The refresh after a run on another browser's tab.
    void refreshAfterGenericBrowserShortcut(const GenericTabInfo& tab, bool refreshesWindowInventory);
    // The window a Chrome step read afterwards replaces that window's cached tabs.
    void applyBrowserTabShortcutChromeSnapshot(const ChromeTabOperationResult& snapshot);
    void endBrowserTabShortcutChromePermissionProbe(quint64 generation);
public:
    // ---- Chrome tab actions, permission gates, live web addresses, preview targets ----
    // The scripted Chrome actions' frame: the cached list's refresh generation moves on, the
    // script runs off the main thread on a copy of the service, its result comes back to the main
    // thread, then Chrome is read again. A failed script reports the failure. With an interaction
    // generation the script runs on the interaction executor, and not at all once a newer
    // generation came in.
    using ChromeTabScriptAction = std::function<bool(const ChromeTabsService&)>;
    using ChromeTabCloseAction = std::function<ChromeTabCloseResult(const ChromeTabsService&)>;
    using ChromeTabInsertionAction = std::function<std::optional<ChromeTabInsertionResult>(const ChromeTabsService&)>;
    void runChromeTabAction(const QString& featureName, bool refreshWindows, std::optional<quint64> interactionGeneration,
                            ChromeTabScriptAction action);
    // A result that arrives after a newer close or insertion started is dropped.
    void runChromeTabClose(const QString& featureName, ChromeTabCloseAction action);
    // The new tab shows these values until Chrome is read again.
    void runChromeTabInsertion(const QString& featureName, const QString& title, const QString& url,
                               const std::optional<QByteArray>& faviconData, ChromeTabInsertionAction action);
    // Chrome's tab list read again at once, without favicons.
    void refreshChromeTabsNow();
    // The single-tab Chrome actions of the tab rows and menus.
    // Makes the tab the tab keys' target and switches Chrome to it under the new generation.
    void activateChromeTab(const ChromeTabInfo& tab, quint64 generation);
    void close(const ChromeTabInfo& chromeTab);
    void reload(const ChromeTabInfo& chromeTab);
    void newChromeTab(const ChromeTabInfo& after);
    void newChromeTab(const ChromeWindowTabsInfo& in);
    void duplicate(const ChromeTabInfo& chromeTab);
    void openInIncognito(const ChromeTabInfo& chromeTab);
    // What a new tab shows until Chrome is read again.
    static QString newChromeTabPlaceholderTitle();
    static QString newChromeTabPlaceholderURL();
    // The tab leaves its cached window (nothing is published when it was not there).
    void removeChromeTabFromCache(const ChromeTabInfo& tab);
    // A window's tabs as a script left them; favicons kept from the cache by tab id, then address.
    void updateChromeTabs(const ChromeTabOperationResult& result);

    // An http or https address, or none.
    static std::optional<QUrl> webURL(const std::optional<QString>& text);
    // The current web addresses of other browsers' tabs, cached where usable, else read from the
    // browser; the action gets those found, in list order (not at all when superseded).
    void withLiveWebURLs(const QList<GenericTabInfo>& tabs, std::function<void(const QList<GenericTabWebLocation>&)> action);
    // One tab's address, always read from the browser; no address: a beep or the guidance.
    void withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)> action);

    // The current tab a preview target stands for, from the cached lists; none when it is gone
    // or changed.
    std::optional<BrowserTabPreviewResolvedTarget> resolveBrowserTabPreviewTarget(const BrowserTabPreviewTarget& target) const;
    // Puts the folder path of a Finder window on the clipboard (a beep when it shows none).
    void copyPath(const WindowInfo& finderWindow);

private:
    void finishChromeTabAction(const QString& featureName, bool succeeded, bool refreshWindows);
    void finishChromeTabClose(const QString& featureName, quint64 generation, const ChromeTabCloseResult& result);
    void finishChromeTabInsertion(const QString& featureName, const std::optional<ChromeTabInsertionResult>& result,
                                  const QString& title, const QString& url, const std::optional<QByteArray>& faviconData);
    void storeChromeWindowEdit(ChromeWindowTabsInfo window);
    void withLiveWebURLsAfterPermission(const QList<GenericTabInfo>& tabs, const QList<GenericTabInfo>& unresolvedTabs,
                                        std::function<void(const QList<GenericTabWebLocation>&)> action);
    void withLiveWebURLAfterPermission(const GenericTabInfo& tab, std::function<void(const QUrl&)> action);
    void copyPathAfterFinderPermission(const WindowInfo& finderWindow);

public:
    // ---- Other browsers' tab actions and multi-tab batches --------------------------------------
    // Each returns at once and does nothing while a tab move runs. Past its permission gate the
    // browser work runs on the browser process's executor under the generation that clearing the
    // tab keys' target gives, is skipped once a newer tab interaction started, and shows its
    // outcome in the cached tab lists, a beep or the permission guidance.
    void close(const GenericTabInfo& genericTab);
    void newGenericTab(const GenericWindowTabsInfo& in);
    void newGenericTab(const GenericTabInfo& after);
    void reload(const GenericTabInfo& genericTab);
    void duplicate(const GenericTabInfo& genericTab);
    void openInPrivateWindow(const GenericTabInfo& genericTab);
    // The generic browsers' permissions, then the Automation each browser's tabs are driven by
    // script with (one entry per target).
    void runAfterGenericBrowserAutomationPermissions(const QString& featureName, PermissionResumePolicy resumePolicy,
                                                     const QStringList& bundleIdentifiers, std::function<bool()> isStillValid,
                                                     std::function<void()> onBlocked, std::function<void()> action);
    QList<QuaymarkPermission> genericBrowserAutomationPermissions(const QStringList& bundleIdentifiers) const;
    // A scripted action failed: a beep when every permission is granted, else the guidance.
    void reportGenericBrowserAutomationFailure(const QString& featureName, const QStringList& bundleIdentifiers);
    // The tab leaves its window's cached list (a window whose only tab it was leaves the map).
    void removeGenericTabFromCache(const GenericTabInfo& tab);
    // The window closed with its last tab: forgotten where a running application lists it, else
    // only the tab leaves the cache.
    void removeGenericBrowserWindowFromState(const GenericTabInfo& tab);
    // Dia, or a browser with a scripted or Safari tab service.
    bool canCloseGenericTabUsingAutomation(const GenericTabInfo& tab) const;
    // One action on several tabs: Chrome's in one script, the others' tab by tab on the first
    // tab's process. A generation given (the tab keys') must still be the newest when it runs.
    void performChromeTabBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs,
                               std::optional<quint64> interactionGeneration = std::nullopt);
    void performGenericTabBatch(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs,
                                std::optional<quint64> interactionGeneration = std::nullopt);
    void performGenericTabBatchAfterPermission(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs,
                                               std::optional<quint64> interactionGeneration, const QString& featureName);
    void removeChromeTabsFromCache(const QList<ChromeTabInfo>& tabs);
    // A Chrome batch that never ran: its tabs are no longer hidden, and Chrome is read again.
    void reconcileCancelledChromeTabBatch(const QList<ChromeTabInfo>& tabs);

private:
    using DiaTabAction = std::function<bool(const DiaTabsService&, const GenericTabInfo&)>;
    using GenericTabAction = std::function<bool(const AccessibilityTabsService&)>;
    void closeGenericTabAfterPermission(const GenericTabInfo& tab);
    void finishGenericTabClose(const GenericTabInfo& tab, std::optional<AccessibilityTabCloseResult> result);
    void closeGenericTabUsingAutomationIfAvailable(const GenericTabInfo& tab, AccessibilityTabCloseResult why);
    // The note next to the tab's row telling why its close left it open; none takes it away.
    void setGenericTabNote(const GenericTabInfo& tab, std::optional<QString> note);
    void closeGenericTabUsingAutomationAfterPermission(const GenericTabInfo& tab);
    void newDiaTabAfterPermission(const GenericWindowTabsInfo& in);
    void newGenericTabAfterPermission(const GenericWindowTabsInfo& in);
    void runDiaTabAction(const QString& featureName, const GenericTabInfo& tab, DiaTabAction action);
    void runDiaTabActionAfterPermission(const QString& featureName, const GenericTabInfo& tab, DiaTabAction action);
    void runGenericTabAction(const QString& featureName, qint32 ownerPID, GenericTabAction action);
    void runGenericTabActionAfterPermission(const QString& featureName, qint32 ownerPID, GenericTabAction action);
    // The forced Dia and Accessibility reads that settle the lists after a tab action.
    void refreshGenericTabsAfterAction();
    // Runs `work` on the executor of the process unless `generation` is no longer the newest;
    // `done` gets the answer (none: skipped) on the main thread while the state exists.
    template <typename Work, typename Done>
    void runOnGenericTabProcess(qint32 ownerPID, quint64 generation, Work work, Done done);
    QCoro::Task<void> closeGenericTabsOneByOne(QList<GenericTabInfo> tabs);
    void finishChromeTabBatch(BrowserTabBatchAction action, const QString& featureName, quint64 actionGeneration,
                              bool closesWholeWindow, const ChromeTabBatchResult& result);

public:
    // ---- Closing the tabs behind preview targets ----
    // Chrome's tabs close at once; the others one after another, each waiting until the previous
    // one left its window's list (at most twenty checks 0.1 s apart). Targets that no longer
    // stand for a current tab are skipped.
    void close(const QList<BrowserTabPreviewTarget>& browserTabs);
    // The tab's window is listed for the tab's process and still holds the tab.
    bool isGenericTabPresent(const GenericTabInfo& tab) const;

    // ---- Tab drag-move ----
    // A dropped tab: works out where it lands (nothing happens when it would not move) and passes
    // the permission gate, whose action moves it.
    void moveBrowserTab(const BrowserTabMoveRequest& request);
    // The move itself, one at a time (a second one beeps): a Chrome tab through the move engine
    // with the new order shown at once and taken back on failure; another browser's tab through
    // Accessibility, tracked by the browser's own tab ids and verified where the browser allows.
    void moveBrowserTabAfterPermission(const BrowserTabMoveRequest& request, int destinationIndex);
    // The permissions a move from that request asks for; none when the move cannot be made.
    std::optional<QList<QuaymarkPermission>> browserTabMovePermissions(const BrowserTabMoveRequest& request) const;

private:
    // ---- Permission gates ----
    // ---- New tabs ----
    // What a new-tab command's result asks of the user: the permission guide, or a beep on failure.
    void answerNewBrowserTabResult(BrowserInteractionResult result);

private:
    void showEmptyTrashFailure();
    void showOpenTrashFailure();

    struct Tasks;

    void finishBrowserTabMove(bool moved, const std::optional<QuaymarkPermission>& automationPermission);
    // Browser tab keys
    void closeBrowserTabShortcutBatch(const BrowserTabShortcutBatchSelection& batch,
                                      const BrowserTabShortcutProcessIdentity& process, quint64 generation);
    int genericTabCount(const GenericTabInfo& tab) const;
    // The published tab map with the tab as its window's active tab (nothing when it is gone).
    void activateChromeTabInCache(const ChromeTabInfo& tab);

    // Creation
    void restorePersistedValues();
    void normaliseSettings();
    bool hasBuiltInTrashShortcut(const AppSettings& settings) const;
    bool isPanelShown() const;
    bool isPanelVisibleOnScreen() const;
    bool isDragActive() const;

    // Start-up
    void registerVolumeObservers();
    void registerDiskDisappearedObserver();
    void registerAppLifecycleObservers();
    void registerBrowserTabInteractionMonitor();
    void registerTrashDirectoryMonitor();
    void handleVolumeChange();
    // Disk events reach the central state through a weak reference (nothing once it is gone).
    static void handleDiskArbitrationChange(const QPointer<AppState>& state);
    void scheduleVolumeRefreshAfterDiskChange();
    void handleApplicationLaunched(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& bundlePath,
                                   const std::optional<QString>& name);
    void handleApplicationTerminated(const QString& appID);
    void handleApplicationActivated(const std::optional<QString>& bundleIdentifier);
    void installRefreshTimer();
    // After a hidden tick, or a shown one with nothing to read (no browser or assistant runs,
    // nothing plays): when no job needs every tick, the timer is armed for the next due tick.
    void restRefreshTickIfNothingDue(bool readsNowPlaying, bool tabPreviewFeatureOn);
    // Shown and at rest: whether everything the slow checks look at tells its changes.
    bool shownSlowChecksFollowEvents() const;
    // The next tick a hidden panel's job needs: the next one for a job of every tick, the next
    // read of the frontmost browser's tabs for its previews; 0 for none; untilWindowListChanges
    // for the browser's previews on a window server that reports the next change of its tabs.
    static constexpr qint64 untilWindowListChanges = std::numeric_limits<qint64>::max();
    qint64 hiddenTickNextNeeded(bool tabPreviewFeatureOn);
    // The last hidden read of this browser's tabs saw the window server's last change, and the
    // server reports every change of a browser's tabs: reading them again would bring the same.
    bool backgroundTabReadHolds(qint32 pid) const;
    // A followed browser of the process read since its last sign of a tab change: a window of it
    // come to the front changes no tab.
    bool followedBrowserReadHolds(qint32 pid) const;
    // Whether the browser's tab changes are told by its own signs, so that no tick reads them:
    // each of its processes is followed and its last read found every window of it whole.
    bool browserTabsFollowed(const RunningAppInfo& app) const;
    // Whether the last reads found no tree under any window of the browser (its accessibility
    // off): only its windows and session files can tell a change.
    bool browserHasNoTree(const RunningAppInfo& app) const;
    // At rest with followed browsers: every 75 s, off the main thread, each followed process's
    // sign of life; one that no longer answers or differs brings a whole read.
    void keepLookingAtBrowserSignsOfLife();
    void lookAtBrowserSignsOfLife();
    // Whether a sign of the browser brings a read: it is followed, or each of its processes is
    // and a window of it is behind its dialog.
    bool browserTabSignsBringReads(const RunningAppInfo& app) const;
    // A sign of a change of the browser's tabs (0: any browser's window changed; treeJoined: the
    // process's tree came onto the bus): its tabs are read, or the hidden tick wakes for its
    // previews.
    void handleBrowserTabsAnnounced(qint32 pid, bool treeJoined = false);
    void handleBrowserTabRenamed(qint32 pid, const QString& element, const QString& name);
    void handleBrowserSessionWritten(qint32 pid);
    // After a read: the browsers it found whole are noted (the others no longer), with the
    // windows it saw of them.
    void noteWholeBrowserReads(const AccessibilityTabsSnapshot& read, const QHash<quint32, BrowserProgramScanToken>& tokens);
    // After a read: the running browsers' signs are followed, the quit ones' no longer.
    void followRunningBrowsersTabChanges();
    // The windows, with their titles, of the browsers whose signs bring reads, in the window
    // server's order now.
    QList<std::pair<quint32, QString>> followedBrowserWindows() const;
    // Runs tick number `tick` now and goes back to the one-second timer.
    void resumeRefreshTickAt(qint64 tick);
    void hookSystemPlayerChanges();

    // Running applications
    void publishRunningApps(QList<RunningAppInfo> apps);
    bool runningAppProcessListChanged();
    // Hands bundles not classified by their identifier to the Chromium-browser examination, off
    // the main thread; the list is rebuilt once more when one turns out to be a browser.
    void prewarmVerticalRunningAppPolicy(const QList<RunningAppInfo>& apps);
    void updateActiveApplication(const std::optional<QString>& bundleIdentifier);
    void resetAutoQuitTimerForActiveApp();
    void scheduleRunningAppsRefreshAfterLifecycleChange(Duration delay);
    // A shown panel's listed applications take their windows' changes (titles, windows opened and
    // closed) a moment later (listedWindowsRefreshDelay), in one read for a burst of changes; new
    // and ended applications wait for their refresh.
    void refreshListedWindowsSoon();
    void refreshListedWindows();
    void refreshBadges();
    QCoro::Task<void> runPanelSettleTask(TaskSlot::Token token);
    QCoro::Task<void> runPanelDetailTask(TaskSlot::Token token);

    // Refresh loop
    void refreshVisiblePanelDetails();
    void refreshVisiblePanelInSmallBatches();
    void refreshAllSidebars(const QList<RunningAppInfo>& apps, bool force);

    // Conversations


    // Quitting and windows


    // Browser windows
    std::optional<BrowserProgramKind> browserProgramKind(const RunningAppInfo& app) const;
    BrowserWindowInventoryRefreshGate::Inputs browserWindowRefreshInputs() const;
    void finishBrowserWindowScan(qint64 generation, const BrowserWindowInventorySnapshot& snapshot,
                                 const QHash<QString, BrowserProgramScanToken>& scanTokensByAppID);

    // Tab observation
    QCoro::Task<void> runStartupObservation(TaskSlot::Token token);
    QHash<QString, QString> tabRecentKeysByStableID() const;
    // The browsers the change being published read in full (see publishCompleteTabRead), and
    // whether the closed-tab store was told of that read.
    QSet<QString> m_completeTabReadBundles;
    bool m_completeTabReadNoted = false;
    void removePlayersOfClosedChromeTabs(const QHash<QString, ChromeWindowTabsInfo>& previous);

    // Background
    void finishTrashRead(quint64 generation, const BackgroundReadsSeam::TrashRead& read);


    // ---- Generic tab inventory ----
    // The stand-down rules both generic reads share (tab move, hidden panel, drag, recent scroll).
    bool genericTabRefreshGatesPass(bool force) const;
    QSet<quint32> currentGenericTabWindowIDs(const QList<RunningAppInfo>& apps) const;
    // The read's snapshot restricted to the windows whose access is still the one they were read under.
    AccessibilityTabsSnapshot restrictedToCurrentScanTokens(AccessibilityTabsSnapshot snapshot,
                                                           const QHash<quint32, BrowserProgramScanToken>& tokens) const;
    void finishAccessibilityTabRead(quint64 generation, AccessibilityTabsSnapshot snapshot,
                                    const QHash<quint32, BrowserProgramScanToken>& tokens, bool preserveUnobservedTabs,
                                    std::optional<GenericTabInventoryValues::SettledAccessibilityRead> settled);
    bool isAccessibilityTabReadSettled(const GenericTabScanTargets& scan,
                                       const std::optional<AccessibilityTabsService::ReadInputs>& inputs,
                                       const QSet<quint32>& currentWindowIDs, bool preserveUnobservedTabs) const;
    void finishDiaTabRead(quint64 generation, const DiaTabsSnapshot& snapshot,
                          const QHash<quint32, BrowserProgramScanToken>& tokens, bool preserveUnobservedTabs,
                          std::optional<GenericTabInventoryValues::SettledDiaRead> settled);
    bool isDiaTabReadSettled(const GenericTabScanTargets& scan, std::optional<quint64> listingGeneration,
                             bool preserveUnobservedTabs) const;
    bool isBrowserTabInteractionRefreshValid(const TaskSlot::Token& token, const BrowserProgramScanToken& accessToken,
                                             const QString& bundleIdentifier) const;
    QCoro::Task<void> runBrowserTabInteractionRefresh(TaskSlot::Token token, BrowserProgramScanToken accessToken,
                                                      QString bundleIdentifier, bool refreshesWindowInventory,
                                                      bool refreshesTabList);
    // ---- Window and tab activation; tab-preview targets and observation ----------------------
    const RunningAppInfo* windowOwner(const WindowInfo& window) const;
    bool isListedWindow(const WindowInfo& window) const;
    std::optional<QString> chromeWindowIDForActivation(const WindowInfo& window, const QString& appID) const;
    void activateChromeWindow(const QString& chromeWindowID);
    void activateDiaBrowserWindow(const WindowInfo& window);
    void activateDiaBrowserWindowAfterPermission(const WindowInfo& window);
    void activateAccessibilityBrowserWindow(const WindowInfo& window, const QString& appID);
    void activateAccessibilityBrowserWindowAfterPermission(const WindowInfo& window, const QString& appID);
    void finishAccessibilityBrowserWindowRestore(const WindowInfo& window, const QString& appID,
                                                 AccessibilityWindowRestoreResult result);
    void activatePlainWindow(const WindowInfo& window);
    void activateGenericTabAfterPermission(const GenericTabInfo& tab, bool keepsShortcutTarget, const QString& featureName);
    void selectGenericTabInCache(const GenericTabInfo& tab);
    void activateGenericTab(const GenericTabInfo& tab, const BrowserTabShortcutProcessIdentity& process,
                            quint64 generation, const QString& featureName);
    void finishGenericTabActivation(quint64 generation, BrowserInteractionResult result, const QString& featureName);
    void newBrowserTabAfterPermission(const QString& appID, qint32 processID);
    void finishNewBrowserTab(const BrowserTabShortcutProcessIdentity& process, BrowserInteractionResult result);
    void prepareForContentActivation();
    // The targets as one snapshot for the recorder, when it is installed.
    void ingestBrowserTabPreviewTargets(BrowserTabPreviewSnapshotSource source, std::optional<qint32> browserProcess);
    // ---- Favicon refresh ----
    void updateBrowserFaviconDirectoryMonitor();
    void scheduleBrowserFaviconRefresh(int milliseconds);
    void scheduleBrowserFaviconFallback();
    void scheduleBrowserFaviconExpiry();
    void refreshPendingBrowserFavicons(bool isFallback);
    void finishBrowserFaviconPass(quint64 generation, const QHash<BrowserTabFaviconKey, QByteArray>& found);
    void stopBrowserFaviconRefreshRuntime();
    bool hasBrowserFaviconFallbackCandidate() const;
    QCoro::Task<void> runBrowserTabFaviconSync(TaskSlot::Token token, quint64 generation);
    // ---- Chrome tab inventory --------------------------------------------------------------------
    struct ChromeTabRead;
    struct ChromeTabReadResult;
    void finishChromeTabRead(const ChromeTabRead& read, ChromeTabReadResult result);
    void failChromeTabRead(const ChromeTabRead& read, bool automationDenied);
    void publishChromeTabRead(const ChromeTabRead& read, const ChromeTabsSnapshot& snapshot);
    // Keeps what a read left when reading again with the same answer would change nothing.
    void noteSettledChromeTabRead(const ChromeTabRead& read, const ChromeTabReadResult& result);
    bool isChromeTabReadSettled(const RunningAppInfo& chrome, const BrowserProgramAccessSnapshot& access,
                                FullDiskAccessEffectiveState fullDiskAccess, std::optional<quint64> answerGeneration) const;
    void finishEmptyChromeWindowCheck(std::optional<int> windowCount);
    // Empties every Chrome map and makes a read in flight stale.
    void clearChromeTabState();
    // Ends the running-read count; a read still out is then dropped by its generation.
    void stopCountingChromeTabRead();

    // ---- Browser program access and window inventory (private) ----------------------------------
    quint64 nextBrowserProgramAccessGeneration();
    // The published map with a new checking snapshot for each descriptor that needs one (every
    // one when `always`), and without the programs not among `descriptors`.
    bool applyCheckingBrowserProgramAccess(const QList<BrowserProgramDescriptor>& descriptors, bool always);
    void probeBrowserProgramAccess(const QList<BrowserProgramDescriptor>& descriptors, quint64 generation);
    // No drag, no scroll within 1.2 s, and a shown panel or both tab-preview options on.
    bool mayApplyBrowserWindowScan() const;
    void forceTabRefreshesAfterBrowserWindows(bool chrome, bool others);

    std::unique_ptr<Tasks> m_tasks;
    // The last preview targets and shallow copies of what they were built from: while the live
    // lists are still shared with these (nothing changed them), the same list is handed out again.
    struct TabPreviewTargetsMemo {
        QList<RunningAppInfo> runningApps;
        QHash<QString, ChromeWindowTabsInfo> chromeTabs;
        QHash<quint32, GenericWindowTabsInfo> genericTabs;
        QList<BrowserTabPreviewTarget> targets;
    };
    mutable std::optional<TabPreviewTargetsMemo> m_tabPreviewTargetsMemo;
    QList<BrowserTabPreviewTarget> buildBrowserTabPreviewTargets() const;
};

} // namespace quaymark
