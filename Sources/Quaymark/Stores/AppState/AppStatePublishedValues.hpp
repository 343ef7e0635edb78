#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Models/Browsers/Generic/AccessibilityTabsSnapshot.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Browsers/Dia/DiaTabsSnapshot.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Apps/KeptDockApp.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningStatusLightState.hpp"
#include "Models/Apps/ShadowrocketInfo.hpp"
#include "Models/Trash/TrashInfo.hpp"
#include "Models/AutoQuit/AutoQuitApplicationRule.hpp"
#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"
#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/TabMoves/BrowserTabMoveRequest.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/TabPreviews/BrowserTabPreviewSnapshot.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/TabPreviews/BrowserTabPreviewResolvedTarget.hpp"
#include "Models/Browsers/Generic/GenericTabWebLocation.hpp"
#include "Models/Browsers/Favicons/BrowserFaviconObservation.hpp"
#include "Models/Browsers/Generic/AccessibilityTabCloseResult.hpp"
#include "Models/Browsers/BrowserOpenTab.hpp"
#include "Models/Browsers/Chromium/ChromeTabResults.hpp"
#include "Models/Browsers/BrowserTabShortcutChromeExecutionOutcome.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Services/Browsers/BrowserTabBatchAction.hpp"
#include "Services/Volumes/MountedVolumeService.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"
#include "Settings/AppSettings.hpp"
#include "Shortcuts/ShortcutItem.hpp"
#include "Stores/AppState/AppStateBackgroundValues.hpp"
#include "Stores/AppState/AppStateEnvironment.hpp"
#include "Stores/AppState/AppStateRefreshLoopValues.hpp"
#include "Stores/AppState/AppStateSeams.hpp"
#include "Stores/Apps/AppStateRunningAppsValues.hpp"
#include "Stores/AutoQuit/AppStateAutoQuitValues.hpp"
#include "Stores/AutoQuit/AutoQuitCountdownClock.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"
#include "Stores/AutoQuit/AutoQuitTimerSync.hpp"
#include "Stores/Browsers/AppStateProgramAccessValues.hpp"
#include "Stores/Browsers/AppStateTabValues.hpp"
#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"
#include "Stores/Browsers/Chromium/AppStateChromeTabValues.hpp"
#include "Stores/Browsers/Favicons/AppStateBrowserFaviconValues.hpp"
#include "Stores/Browsers/Generic/AppStateGenericTabInventoryValues.hpp"
#include "Stores/Conversations/AppStateConversationValues.hpp"
#include "Stores/NowPlaying/AppStatePlayerValues.hpp"
#include "Stores/Panel/AppStatePanelValues.hpp"
#include "Stores/Permissions/ChromeAutomationPermission.hpp"
#include "Stores/NowPlaying/NowPlayingMerge.hpp"
#include "Stores/Browsers/Favicons/PendingBrowserFaviconRefresh.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class QMessageBox;

namespace quaymark {

class AccessibilityService;
class AssistantAccessibilityControls;
class AccessibilityTabsService;
class BrowserWindowRegistry;
class BrowserInteractionCoordinator;
class ChromeTabsService;
class DiaTabsService;
class GenericTabIconService;
class PermissionFlowCoordinator;
class NotificationBadgeService;
class RemoteFaviconLoader;
class RunningAppsService;
struct ChromeTabsSnapshot;
enum class PermissionResumePolicy;
enum class AccessibilityWindowRestoreResult;
enum class BrowserInteractionResult;
struct PermissionActionRequest;
struct QuaymarkWindowPresentationContext;
class TrashDirectoryMonitor;
namespace platform {
struct RunningApplication;
} // namespace platform

// What the central state publishes: its values grouped by concern, a signal for each published value,
// the read accessors of both and the services of its environment, and the tuning constants of its
// operations. Main thread only; only AppState, which adds the operations, makes one.
class AppStatePublishedValues : public QObject {
    Q_OBJECT
public:
    // What the central state works with (built by the program, or by a test).
    using Environment = AppStateEnvironment;
    // Values, grouped by concern (each group's struct lives in the room of its concern).
    using PanelValues = AppStatePanelValues;
    using RunningAppsValues = AppStateRunningAppsValues;
    using TabValues = AppStateTabValues;
    using GenericTabInventoryValues = AppStateGenericTabInventoryValues;
    using PlayerValues = AppStatePlayerValues;
    using AutoQuitValues = AppStateAutoQuitValues;
    using ConversationValues = AppStateConversationValues;
    using BackgroundValues = AppStateBackgroundValues;
    using ProgramAccessValues = AppStateProgramAccessValues;
    using RefreshLoopValues = AppStateRefreshLoopValues;
    using GenericTabScanTargets = AppStateGenericTabScanTargets;
    using BrowserFaviconRuntimeStatus = AppStateBrowserFaviconRuntimeStatus;
    using BrowserFaviconValues = AppStateBrowserFaviconValues;
    using ChromeTabValues = AppStateChromeTabValues;
    using Assistant = ConversationsSeam::Assistant;
    using ChromeAutomationFailureContext = quaymark::ChromeAutomationFailureContext;

    // ---- Published values, each group's read in whole or in part ---------------------------------
    bool isSystemDockDisabled() const { return m_panel.isSystemDockDisabled; }
    const QSet<QUuid>& uncommonShortcutIDs() const { return m_panel.uncommonShortcutIDs; }
    const QList<RunningAppInfo>& runningApps() const { return m_apps.runningApps; }
    // How many times the process list was compared in full with the listed applications.
    quint64 runningAppProcessListComparisons() const { return m_apps.processListComparisons; }
    const std::optional<QString>& activeBundleIdentifier() const { return m_apps.activeBundleIdentifier; }
    const QSet<QString>& forceQuitRequestedAppIDs() const { return m_apps.forceQuitRequestedAppIDs; }
    quint64 browserTabSnapshotRevision() const { return m_tabs.browserTabSnapshotRevision; }
    const QHash<QString, BrowserProgramAccessSnapshot>& browserProgramAccessByID() const
    {
        return m_tabs.browserProgramAccessByID;
    }
    const QSet<QString>& audibleGenericTabIDs() const { return m_tabs.audibleGenericTabIDs; }
    const QHash<QString, QString>& genericTabNotes() const { return m_tabs.genericTabNotes; }
    const QSet<QString>& visibleLoadingBrowserTabIDs() const { return m_tabs.visibleLoadingBrowserTabIDs; }
    const NowPlayingInfo& nowPlaying() const { return m_players.nowPlaying; }
    const QList<NowPlayingInfo>& nowPlayingItems() const { return m_players.nowPlayingItems; }
    const std::optional<QString>& frontNowPlayingID() const { return m_players.frontNowPlayingID; }
    bool hasDisplayedPlayer() const { return m_players.hasDisplayedPlayer; }
    bool isLocalSingleLoopEnabled() const { return m_players.isLocalSingleLoopEnabled; }
    const QList<NowPlayingInfo>& recentPlayerItems() const { return m_players.recentPlayerItems; }
    const QStringList& blockedPlayerSources() const { return m_players.blockedPlayerSources; }
    const QSet<QString>& dismissedNowPlayingIDs() const { return m_players.merge.dismissedIDs; }
    const QList<NowPlayingInfo>& allNowPlayingItems() const { return m_players.merge.allItems; }
    const QList<NowPlayingInfo>& drawerPlayerItems() const { return m_players.drawerPlayerItems; }
    const std::optional<QString>& lastBlockedPlayerSource() const { return m_players.lastBlockedPlayerSource; }
    qint64 nowPlayingCommandGeneration() const { return m_players.nowPlayingCommandGeneration; }
    const std::optional<PendingPlayerCommand>& pendingPlayerCommand() const { return m_players.pendingPlayerCommand; }
    const std::optional<PendingPlayerCommand>& visiblePendingPlayerCommand() const
    {
        return m_players.visiblePendingPlayerCommand;
    }
    const std::optional<NowPlayingMerge::PlaybackStateHold>& playbackStateHold() const { return m_players.playbackStateHold; }
    const QList<MountedVolumeInfo>& mountedVolumes() const { return m_background.mountedVolumes; }
    const TrashInfo& trashInfo() const { return m_background.trashInfo; }
    bool isTrashInfoUnavailable() const { return m_background.isTrashInfoUnavailable; }
    const ShadowrocketInfo& shadowrocketInfo() const { return m_background.shadowrocketInfo; }
    const FullDiskAccessSnapshot& fullDiskAccessSnapshot() const { return m_background.fullDiskAccessSnapshot; }
    AutoQuitChoice defaultAutoQuitChoice() const { return m_autoQuit.defaultAutoQuitChoice; }
    bool showsAutoQuitNotice() const { return m_autoQuit.showsAutoQuitNotice; }
    const QHash<QString, QDateTime>& autoQuitStartedAtByAppKey() const { return m_autoQuit.autoQuitStartedAtByAppKey; }
    // Whole groups, read-only, for views and tests.
    const PanelValues& panelValues() const { return m_panel; }
    const RunningAppsValues& runningAppsValues() const { return m_apps; }
    const TabValues& tabValues() const { return m_tabs; }
    const PlayerValues& playerValues() const { return m_players; }
    const AutoQuitValues& autoQuitValues() const { return m_autoQuit; }
    const ConversationValues& conversationValues() const { return m_conversations; }
    const BackgroundValues& backgroundValues() const { return m_background; }
    const RefreshLoopValues& refreshLoopValues() const { return m_loop; }
    // The exceptions for the settings page, in display order; rebuilt at creation and after a change.
    const QList<AutoQuitApplicationRule>& autoQuitApplicationRules() const { return m_autoQuit.autoQuitApplicationRules; }
    const QList<AutoQuitHistoryEntry>& recentAutoQuitHistory() const { return m_autoQuit.recentAutoQuitHistory; }
    // The beat of the countdown lights.
    AutoQuitCountdownClock& autoQuitCountdownClock() { return m_autoQuitClock; }
    const QDateTime& autoQuitNoticeDismissedAt() const { return m_autoQuit.autoQuitNoticeDismissedAt; }
    const QHash<QString, QDateTime>& autoQuitNoticeReopenedAtByAppKey() const
    {
        return m_autoQuit.autoQuitNoticeReopenedAtByAppKey;
    }
    // Asks the auto-quit settings to show their history when they next appear.
    bool revealsAutoQuitHistory() const { return m_autoQuit.revealsAutoQuitHistory; }
    bool isAutoQuitEnabled() const { return m_autoQuit.isAutoQuitEnabled; }
    // The player drawer's notice asks the settings to show the blocked sources.
    bool revealsBlockedPlayerSources() const { return m_players.revealsBlockedPlayerSources; }
    // Called by the tab topic after it replaced a tab map; a map equal to the previous one is not
    // reported.
    const QHash<QString, ChromeWindowTabsInfo>& chromeTabsByChromeWindowID() const { return m_tabs.chromeTabsByChromeWindowID; }
    const QHash<quint32, GenericWindowTabsInfo>& genericTabsByWindowID() const { return m_tabs.genericTabsByWindowID; }
    const PendingBrowserFaviconRefreshes& pendingBrowserFaviconRefreshes() const { return m_tabs.pendingBrowserFaviconRefreshes; }
    // Most recent first, at most 20, no duplicates.
    const QStringList& recentVolumeIDs() const { return m_background.recentVolumeIDs; }
    const QSet<QString>& mountingVolumeIDs() const { return m_background.mountingVolumeIDs; }
    const QList<KeptDockApp>& keptApps() const { return m_apps.keptApps; }
    const TabActionValues& tabActionValues() const { return m_tabActions; }
    bool isBrowserTabMoveInProgress() const { return m_tabActions.isBrowserTabMoveInProgress; }
    // The tab keys' multi-selection, recorded by the selection operations.
    const std::optional<BrowserTabShortcutBatchSelection>& browserTabShortcutBatchSelection() const
    {
        return m_tabActions.browserTabShortcutBatchSelection;
    }
    const BrowserTabShortcutSelectionState& browserTabShortcutSelectionState() const
    {
        return m_tabActions.browserTabShortcutSelectionState;
    }
    const BrowserTabShortcutRepeatCoordinator& browserTabShortcutRepeatCoordinator() const
    {
        return m_tabActions.browserTabShortcutRepeatCoordinator;
    }
    const std::shared_ptr<BrowserTabInteractionGenerationGate>& browserTabInteractionGenerationGate() const
    {
        return m_tabActions.browserTabInteractionGenerationGate;
    }
    const std::shared_ptr<BrowserTabInteractionSerialExecutor>& browserTabInteractionExecutor() const
    {
        return m_tabActions.browserTabInteractionExecutor;
    }
    const std::shared_ptr<BrowserTabShortcutService>& browserTabShortcutService() const
    {
        return m_tabActions.browserTabShortcutService;
    }
    const GenericTabInventoryValues& genericTabInventoryValues() const { return m_genericTabs; }
    const BrowserFaviconValues& browserFaviconValues() const { return m_favicons; }
    const ChromeTabValues& chromeTabValues() const { return m_chromeTabs; }
    const ProgramAccessValues& programAccessValues() const { return m_programAccess; }


    // ---- The services of the environment ---------------------------------------------------------
    // The actions on running applications (activate, new window, quit, force quit, relaunch), for
    // the panel's actions and menus.
    const std::shared_ptr<RunningAppsService>& runningAppsService() const { return m_env.runningAppsService; }
    // The desktop's running applications, launches and icons; none in a state made without one.
    const std::shared_ptr<platform::Workspace>& workspace() const { return m_env.workspace; }
    // The user's Trash "files" folder the summary reads.
    const QString& trashDirectory() const { return m_env.trashDirectory; }
    const AppStateSeams& seams() const { return m_env.seams; }
    // A subsystem built later installs its seam here.
    AppStateSeams& seams() { return m_env.seams; }
    // What the state raises and closes other applications' windows through.
    AccessibilityService* accessibilityService() const { return m_env.accessibilityService.get(); }
    const std::shared_ptr<AccessibilityService>& sharedAccessibilityService() const { return m_env.accessibilityService; }
    // What the conversation actions press buttons and rows of AI-assistant applications through.
    AssistantAccessibilityControls* assistantControls() const { return m_env.assistantControls.get(); }
    // What the state's tab actions run on, from background tasks.
    std::shared_ptr<AccessibilityTabsService> accessibilityTabsService() const { return m_env.accessibilityTabsService; }
    // Remembered browser windows and their order; none when the program did not install one.
    BrowserWindowRegistry* browserWindowRegistry() const { return m_env.browserWindowRegistry.get(); }
    std::shared_ptr<ChromeTabsService> chromeTabsService() const { return m_env.chromeTabsService; }
    std::shared_ptr<BrowserInteractionCoordinator> browserInteractionCoordinator() const
    {
        return m_env.browserInteractionCoordinator;
    }
    // Where the Dock badge counts are read (the menu-bar item reads them between full refreshes).
    NotificationBadgeService* badgeService() const { return m_env.badgeService.get(); }
    const std::shared_ptr<PermissionFlowCoordinator>& permissionFlow() const { return m_env.permissionFlow; }
    // The Dia tab service the program installed (the central state's Dia refresh and the tab and
    // window actions on Dia use it off the main thread); none when none was installed.
    std::shared_ptr<DiaTabsService> diaTabsService() const { return m_env.diaTabsService; }
    std::shared_ptr<GenericTabIconService> genericTabIconService() const { return m_env.genericTabIconService; }
    // The loader the tab icon service asks from its worker threads; none when not installed.
    std::shared_ptr<RemoteFaviconLoader> remoteFaviconLoader() const { return m_env.remoteFaviconLoader; }

    // ---- Tuning constants of the operations --------------------------------------------------------
    static constexpr Duration refreshInterval = seconds(1.0);
    static constexpr Duration shadowrocketRefreshInterval = seconds(3.0);
    static constexpr Duration localSingleLoopRestartThreshold = seconds(1.0);
    static constexpr Duration localSingleLoopRestartCooldown = seconds(2.0);
    static constexpr Duration pendingPlayerCommandVisibleAfter = seconds(0.15);
    static constexpr Duration playbackStateHoldDuration = seconds(6.0);
    static constexpr Duration playbackStateHoldAfterCompletion = seconds(1.5);
    static constexpr int recentPlayerLimit = 10;
    static constexpr double defaultCenteredPanelWidth = 420;
    // The delays of the follow-ups.
    static constexpr Duration quitRecheckDelay = Duration(320);
    static constexpr Duration relaunchRefreshDelay = Duration(1200);
    static constexpr Duration chromeRelaunchRefreshDelay = Duration(1800);
    static constexpr Duration newWindowCommandDelay = Duration(180);
    static constexpr Duration newWindowRefreshDelay = Duration(700);
    static constexpr Duration newWindowConfirmationDelay = Duration(1300);
    // Due intervals of a list: its data reported changed, not watched, watched and unchanged.
    static constexpr Duration divedSidebarLightRefreshInterval = seconds(2.0);
    static constexpr Duration aiConversationFallbackRefreshInterval = seconds(3.0);
    static constexpr Duration aiConversationWatchedRefreshInterval = seconds(30.0);
    // How long a Claude session opened from the panel counts as read whatever its data says.
    static constexpr Duration claudeLocalReadLifetime = seconds(90.0);
    // The seen times of Dived threads kept (the most recent ones).
    static constexpr int divedThreadSeenAtLimit = 500;
    static constexpr int maximumRecentVolumeCount = 20;
    static constexpr Duration volumeMountingMarkDuration = seconds(20);
    // How long a mount or an eject may take before it counts as failed: past the desktop's own
    // 60 s for an action that may ask for a password, so a slow answer is not reported as a failure.
    static constexpr Duration volumeCommandTimeout = seconds(65);
    static constexpr Duration trashCommandTimeout = seconds(30);
    static constexpr int accessibilityTabRemovalMissCount = 2;
    static constexpr Duration diaTabsRefreshInterval = seconds(1.0);
    static constexpr Duration accessibilityTabsRefreshInterval = seconds(4.0);
    // Where every running browser tells its tab changes: how often their signs of life are
    // looked at (a browser stopped at rest tells nothing).
    static constexpr Duration followedTabsRefreshInterval = seconds(75.0);
    // The icon service's wait before it looks for a fallback icon's real one again.
    static constexpr Duration diaSettledReadLifetime = seconds(12.0);
    static constexpr Duration panelScrollRefreshPauseDuration = seconds(1.2);
    static constexpr Duration browserTabInteractionRefreshDelay = Duration(80);
    static constexpr Duration missingWindowBrowserInteractionMinimumInterval = seconds(1.5);
    static inline const QString browserFaviconsDidChangeNotification = QStringLiteral("Quaymark.browserFaviconsDidChange");
    static constexpr Duration chromeTabsLightRefreshInterval = seconds(1.0);
    static constexpr Duration chromeTabsLookupRefreshInterval = seconds(0.8);

Q_SIGNALS:
    // Views that depend on values without a signal of their own redraw on this.
    void changed();
    void settingsChanged();
    void uncommonShortcutIDsChanged();
    void systemDockDisabledChanged();
    void runningAppsChanged();
    void activeBundleIdentifierChanged();
    void browserTabSnapshotRevisionChanged();
    void browserProgramAccessByIDChanged();
    // The tab keys gained or lost their target.
    void browserTabShortcutTargetChanged(bool hasTarget);
    void audibleGenericTabIDsChanged();
    void genericTabNotesChanged();
    void visibleLoadingBrowserTabIDsChanged();
    void nowPlayingChanged();
    void nowPlayingItemsChanged();
    void hasDisplayedPlayerChanged();
    void localSingleLoopEnabledChanged();
    void recentPlayerItemsChanged();
    void drawerPlayerItemsChanged();
    void visiblePendingPlayerCommandChanged();
    void lastBlockedPlayerSourceChanged();
    void blockedPlayerSourcesChanged();
    void revealsBlockedPlayerSourcesChanged();
    void revealsAutoQuitHistoryChanged();
    void mountedVolumesChanged();
    // recentVolumeIDs or mountingVolumeIDs changed.
    void volumeMarksChanged();
    void trashInfoChanged();
    void shadowrocketInfoChanged();
    void autoQuitStartedAtChanged();
    void autoQuitApplicationRulesChanged();
    void recentAutoQuitHistoryChanged();
    void autoQuitNoticeChanged();
    void sidebarProjectsChanged(quaymark::ConversationsSeam::Assistant assistant);

protected:
    AppStatePublishedValues(Environment environment, QObject* parent) : QObject(parent), m_env(std::move(environment)) {}

    QDateTime now() const;
    Duration since(const QDateTime& time) const;

    Environment m_env;
    PanelValues m_panel;
    RunningAppsValues m_apps;
    TabValues m_tabs;
    GenericTabInventoryValues m_genericTabs;
    BrowserFaviconValues m_favicons;
    ChromeTabValues m_chromeTabs;
    ProgramAccessValues m_programAccess;
    PlayerValues m_players;
    AutoQuitValues m_autoQuit;
    AutoQuitCountdownClock m_autoQuitClock;
    ConversationValues m_conversations;
    BackgroundValues m_background;
    RefreshLoopValues m_loop;
    TabActionValues m_tabActions;
    bool m_isCreated = false;
};

} // namespace quaymark
