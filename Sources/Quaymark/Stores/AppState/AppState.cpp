#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"

#include "Platform/Workspace/ApplicationPresence.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Models/NowPlaying/RecentPlayerRecord.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/TabMoves/BrowserTabMoveCoordinator.hpp"
#include "Services/TabMoves/ChromeTabMoveEngine.hpp"
#include "Services/TabMoves/ChromeTabMoveKeyboardAdapter.hpp"
#include "Services/TabMoves/ChromeTabMoveMenuAdapter.hpp"
#include "Services/TabMoves/ChromeTabMoveScriptAdapter.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Finder/FinderWindowContentsService.hpp"
#include "Services/TabMoves/SafariTabMoveService.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"
#include "Services/Apps/AppLifecycleRefreshCoordinator.hpp"
#include "Services/Conversations/AssistantAccessibilityControls.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/Apps/RegularRunningApps.hpp"
#include "Services/Apps/NewWindowCommandService.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Browsers/Safari/SafariTabURLService.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QDir>

#include <limits>

namespace quaymark {

namespace {

std::unique_ptr<AppState>& sharedSlot()
{
    static std::unique_ptr<AppState> slot;
    return slot;
}

} // namespace

AppStateEnvironment AppStateEnvironment::forPlatform(const platform::Platform& platform, Scheduler& scheduler,
                                                    QuaymarkRuntimeStore* runtime)
{
    AppStateEnvironment env;
    env.runtime = runtime;
    env.workspace = platform.workspace;
    env.eventMonitor = platform.eventMonitor;
    env.volumes = platform.volumes;
    env.accessibility = platform.accessibility;
    env.permissions = platform.permissions;
    env.scheduler = &scheduler;
    env.applicationPresence = std::make_shared<platform::InMemoryApplicationPresence>();
    env.applicationBundles = platform.applicationBundles;
    env.permissions = platform.permissions;
    env.windowServer = platform.windowServer;
    env.systemLog = platform.systemLog;
    env.regularRunningApps =
        std::make_shared<RegularRunningApps>(platform.workspace, AppState::ownBundleIdentifier(), scheduler.clock());
    env.badgeService = std::make_shared<NotificationBadgeService>(env.regularRunningApps, platform.statusLabels);
    // The permission prompt is asked for once per installation; a close whose button left the
    // window up gets its command-W on the scheduler.
    std::shared_ptr<AccessibilityPromptRecord> prompts;
    if (runtime)
        prompts = std::make_shared<RuntimeStoreAccessibilityPromptRecord>(*runtime);
    auto accessibility = std::make_shared<AccessibilityService>(AccessibilityService::Dependencies{
        platform.accessibility, platform.windowServer, platform.keyEvents, std::move(prompts), &scheduler});
    auto windows = std::make_shared<WindowListService>(
        WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &scheduler.clock()});
    env.accessibilityService = accessibility;
    // Its waits run on its own worker, in real time: the other application answers in real time.
    env.assistantControls = std::make_shared<AssistantAccessibilityControls>(
        AssistantAccessibilityControls::Dependencies{platform.accessibility, platform.keyEvents});
    // Tab actions wait on the browser in real time on the worker that runs them.
    AccessibilityTabsService::Dependencies tabs;
    tabs.accessibility = platform.accessibility;
    tabs.windowServer = platform.windowServer;
    tabs.permissions = platform.permissions;
    tabs.keyEvents = platform.keyEvents;
    env.keyEvents = platform.keyEvents;
    tabs.mouseEvents = platform.mouseEvents;
    tabs.workspace = platform.workspace;
    tabs.scriptRunner = platform.scriptRunner;
    // Safari's tab addresses by script (read only while Automation of Safari is allowed).
    tabs.safariTabURLService = std::make_shared<SafariTabURLService>(platform.scriptRunner);
    // Safari closes and moves tabs by its own script, with identity checks.
    env.safariTabMoveService = std::make_shared<SafariTabMoveService>(platform.scriptRunner);
    tabs.safariTabCloser = env.safariTabMoveService;
    tabs.safariTabMover = env.safariTabMoveService;
    env.accessibilityTabsService = std::make_shared<AccessibilityTabsService>(std::move(tabs));
    // Commands go to the browser's menu item within 0.9 s, else to the posted shortcut.
    BrowserNativeCommandExecutor commandExecutor({platform.accessibility, platform.workspace, &scheduler.clock()});
    BrowserInteractionCoordinator::Dependencies interaction;
    interaction.backend = std::make_shared<AccessibilityBrowserBackend>(
        env.accessibilityTabsService, platform.accessibility, std::move(commandExecutor),
        BrowserShortcutPoster(platform.keyEvents));
    interaction.workspace = platform.workspace;
    interaction.isTrusted = [accessibility = platform.accessibility] {
        return accessibility && accessibility->isProcessTrusted();
    };
    interaction.systemLog = platform.systemLog;
    interaction.clock = &scheduler.clock();
    env.browserInteractionCoordinator = std::make_shared<BrowserInteractionCoordinator>(std::move(interaction));
    env.chromeTabsService = std::make_shared<ChromeTabsService>(platform.scriptRunner);
    // Asked from worker threads: its short-lived answers age by the system clock.
    env.finderWindowContentsService = std::make_shared<FinderWindowContentsService>(platform.scriptRunner, nullptr, platform.fileReveal);
    env.beep = platform.beep;
    // Chrome's tab moves: its scripts, its move-tab keys (to Chrome alone) and its tab menu.
    // Their deadlines run in real time, as Chrome answers.
    const Clock* moveClock = &SystemClock::shared();
    env.chromeTabMoveEngine = std::make_shared<ChromeTabMoveEngine>(
        ChromeLiveTabMoveAdapters::make(
            std::make_shared<ChromeTabMoveScriptAdapter>(platform.scriptRunner, *moveClock),
            std::make_shared<ChromeTabMoveKeyboardAdapter>(
                ChromeTabMoveKeyboardAdapter::Dependencies{platform.keyEvents, platform.workspace, moveClock}),
            std::make_shared<ChromeTabMoveMenuAdapter>(
                ChromeTabMoveMenuAdapter::Dependencies{platform.accessibility, platform.keyEvents, moveClock})),
        *moveClock);
    env.chromiumTabIdentityService = std::make_shared<ScriptableChromiumTabIdentityService>(platform.scriptRunner);
    BrowserTabMoveCoordinator::Dependencies moves;
    moves.accessibilityService = env.accessibilityTabsService;
    moves.fallback.permissions = platform.permissions;
    moves.fallback.identity = env.chromiumTabIdentityService;
    moves.fallback.scriptRunner = platform.scriptRunner;
    // A list of its own per move: the shared one is not for workers.
    moves.fallback.windowsOfProcess = [windowServer = platform.windowServer, workspace = platform.workspace, accessibility,
                                       clock = &scheduler.clock()](qint32 pid) {
        WindowListService list({windowServer, workspace, accessibility, clock});
        return list.windowsByPID({}).value(pid);
    };
    env.browserTabMoveCoordinator = std::make_shared<BrowserTabMoveCoordinator>(std::move(moves));
    RunningAppsService::Dependencies running{platform.workspace, windows, AppState::ownBundleIdentifier(), accessibility, runtime};
    running.newWindowCommand = std::make_shared<NewWindowCommandService>(NewWindowCommandService::Dependencies{
        platform.accessibility, platform.workspace, platform.keyEvents, &scheduler.clock(),
        // The desktop's applications open a window each time they start.
        QuaymarkDesktopWords::isOwnDesktop()});
    running.openCommand = platform.openCommand;
    running.scriptRunner = platform.scriptRunner;
    running.scheduler = &scheduler;
    // Only the demo desktop's applications keep their windows in the saved-state folder.
    running.clearsSavedApplicationState = !QuaymarkDesktopWords::isOwnDesktop();
    env.runningAppsService = std::make_shared<RunningAppsService>(std::move(running));
    return env;
}

AppState& AppState::shared()
{
    auto& slot = sharedSlot();
    if (!slot) {
        static QtScheduler scheduler;
        Environment env = Environment::forPlatform(platform::Platform::shared(), scheduler, &QuaymarkRuntimeStore::shared());
        env.configuration = &QuaymarkConfigurationStore::shared();
        env.notifications = &NotificationCenter::shared();
        slot = std::make_unique<AppState>(std::move(env));
    }
    return *slot;
}

void AppState::installShared(std::unique_ptr<AppState> state)
{
    sharedSlot() = std::move(state);
}

QString AppStateAutoQuit::ownBundleIdentifier()
{
    return AutoQuitSelfProtection::bundleIdentifier().value_or(QString());
}

QDateTime AppStatePublishedValues::now() const
{
    return m_env.scheduler->clock().now();
}

Duration AppStatePublishedValues::since(const QDateTime& time) const
{
    // An unset time is the distant past.
    if (!time.isValid())
        return Duration(std::numeric_limits<Duration::rep>::max() / 4);
    return Duration(time.msecsTo(now()));
}

// ---- Creation ------------------------------------------------------------------------------------

void AppState::restorePersistedValues()
{
    QuaymarkRuntimeStore& runtime = *m_env.runtime;
    QuaymarkConfigurationStore& configuration = *m_env.configuration;
    const QDateTime created = now();

    const auto records = runtime.value<QList<RecentPlayerRecord>>(QStringLiteral("Quaymark.recentPlayers.v1"), {});
    for (const RecentPlayerRecord& record : records)
        m_players.recentPlayerItems.append(record.item(created));

    m_players.blockedPlayerSources = configuration.value<QStringList>(QStringLiteral("Quaymark.blockedPlayerSources.v1"), {});
    const auto dismissed = configuration.value<QStringList>(QStringLiteral("Quaymark.dismissedNowPlayingIDs.v1"), {});
    m_players.merge.dismissedIDs = QSet<QString>(dismissed.begin(), dismissed.end());

    m_conversations.divedThreadSeenAt =
        runtime.value<QHash<QString, double>>(QStringLiteral("Quaymark.divedThreadSeenAt.v1"), {});
    double baseline = runtime.value<double>(QStringLiteral("Quaymark.divedReadBaseline.v1"), 0);
    if (!(baseline > 0)) {
        baseline = created.toMSecsSinceEpoch() / 1000.0;
        runtime.set(baseline, QStringLiteral("Quaymark.divedReadBaseline.v1"));
    }
    m_conversations.divedReadBaseline = baseline;

    m_autoQuit.restoredAutoQuitStartedAt =
        runtime.value<QHash<QString, QDateTime>>(QStringLiteral("Quaymark.autoQuitStartedAt.v1"), {});

    m_autoQuit.isAutoQuitEnabled = configuration.value<bool>(QStringLiteral("Quaymark.autoQuitEnabled"), false);
    m_autoQuit.showsAutoQuitNotice = configuration.value<bool>(QStringLiteral("Quaymark.showsAutoQuitNotice"), true);
    m_autoQuit.autoQuitNoticeDismissedAt =
        runtime.value<QDateTime>(QStringLiteral("Quaymark.autoQuitNoticeDismissedAt.v1"), QDateTime());
    m_autoQuit.autoQuitNoticeReopenedAtByAppKey =
        runtime.value<QHash<QString, QDateTime>>(QStringLiteral("Quaymark.autoQuitNoticeReopenedAt.v1"), {});
    m_autoQuit.recentAutoQuitHistory =
        runtime.value<QList<AutoQuitHistoryEntry>>(QStringLiteral("Quaymark.autoQuitHistory.v1"), {}).mid(0, 10);

    // One consistent copy of the document for everything below.
    const QuaymarkConfiguration document = configuration.configuration();
    m_players.hasDisplayedPlayer = runtime.value<bool>(QStringLiteral("Quaymark.hasDisplayedPlayer"), false);

    AppSettings settings = document.appSettings;
    if (const auto& repair = m_env.seams.settingsRepair)
        settings = repair->migrateTrashShortcut(settings);
    if (isCentered(settings.displayPosition) && !settings.centeredPanelWidth)
        settings.centeredPanelWidth = defaultCenteredPanelWidth;
    if (const auto& repair = m_env.seams.settingsRepair)
        settings = repair->migrateExternalIconPaths(settings);
    m_panel.settings = settings;

    m_apps.keptApps = document.keptApps;
    m_panel.uncommonShortcutIDs = document.uncommonShortcutIDs;
    for (auto it = document.playback.autoQuitRules.cbegin(); it != document.playback.autoQuitRules.cend(); ++it)
        m_autoQuit.autoQuitSecondsByAppKey.insert(it.key(), AutoQuitChoices::toRaw(it.value()));
    m_panel.isSystemDockDisabled = document.systemDockDisabled;
    m_autoQuit.defaultAutoQuitChoice = document.playback.defaultAutoQuitChoice;

    migrateAutoQuitToSingleRuleIfNeeded();

    if (!(settings == document.appSettings)) {
        configuration.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings = settings; });
    }
}

// ---- Settings ------------------------------------------------------------------------------------

void AppState::setSettings(AppSettings settings)
{
    const bool differs = !(settings == m_panel.settings);
    m_panel.settings = std::move(settings);
    if (differs) {
        Q_EMIT settingsChanged();
        if (QuaymarkConfigurationStore* configuration = m_env.configuration) {
            const AppSettings& stored = m_panel.settings;
            configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings = stored; });
        }
    }
    normaliseSettings();
}

void AppState::normaliseSettings()
{
    const auto& repair = m_env.seams.settingsRepair;
    if (repair && m_panel.settings.showTrash && !hasBuiltInTrashShortcut(m_panel.settings)) {
        AppSettings repaired = repair->migrateTrashShortcut(m_panel.settings);
        // The repaired value runs the normalisation itself; the centred width below still applies.
        if (!(repaired == m_panel.settings))
            setSettings(std::move(repaired));
    }
    if (isCentered(m_panel.settings.displayPosition) && !m_panel.settings.centeredPanelWidth) {
        AppSettings widened = m_panel.settings;
        widened.centeredPanelWidth = defaultCenteredPanelWidth;
        setSettings(std::move(widened));
        return;
    }
    const AppSettings saved = m_panel.settings;
    m_env.configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings = saved; });
    if (const auto& panel = m_env.seams.panel) {
        panel->updateFrame();
        panel->synchronizePinnedMode();
    }
}

bool AppState::hasBuiltInTrashShortcut(const AppSettings& settings) const
{
    for (const ShortcutItem& item : settings.shortcuts) {
        if (item.value == QStringLiteral("quaymark://trash"))
            return true;
    }
    const auto& repair = m_env.seams.settingsRepair;
    return repair && repair->hasBuiltInTrashShortcut(settings);
}

// ---- Panel presence ------------------------------------------------------------------------------

bool AppState::isPanelShown() const
{
    return m_env.seams.panel && m_env.seams.panel->isShown();
}

bool AppState::isPanelVisibleOnScreen() const
{
    return m_env.seams.panel && m_env.seams.panel->isVisibleOnScreen();
}

bool AppState::isDragActive() const
{
    return m_env.seams.panel && m_env.seams.panel->isAnyDragActive();
}

bool AppState::isTabPreviewFeatureOn() const
{
    return m_env.configuration->withConfiguration([](const QuaymarkConfiguration& c) {
        return c.appearance.browserTabPreviewEnabled && c.appearance.browserModuleEnabled;
    });
}

} // namespace quaymark
