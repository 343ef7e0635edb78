#include "Stores/AppState/AppState.hpp"

#include "Services/Browsers/BrowserTabChangeFollower.hpp"

#include "Platform/Workspace/WindowServer.hpp"

#include "Services/Browsers/BrowserWindowRegistry.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Platform/System/Volumes.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/Browsers/BrowserTabInteractionFilter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <QDir>
#include <QPointer>

namespace quaymark {

// The central state owns its pending work, whose type only the parts that run it see.
AppState::AppState(Environment environment, QObject* parent)
    : AppStatePlayers(std::move(environment), parent)
    , m_tasks(std::make_unique<Tasks>(*m_env.scheduler))
{
    Q_ASSERT(m_env.scheduler && m_env.configuration && m_env.runtime);
    if (m_env.homeDirectory.isEmpty())
        m_env.homeDirectory = QDir::homePath();
    if (m_env.trashDirectory.isEmpty())
        m_env.trashDirectory = TrashService::userTrashDirectory();
    m_tabActions.browserTabShortcutService = std::make_shared<BrowserTabShortcutService>(nullptr, m_env.keyEvents);
    m_players.nowPlaying = NowPlayingInfo::empty();
    m_players.merge.frontSignature = NowPlayingSignature(m_players.nowPlaying);
    const QDateTime created = now();
    m_conversations.claudeLastViewedAt = created;
    m_conversations.workBuddyLastViewedAt = created;
    m_conversations.dshLastViewedAt = created;
    restorePersistedValues();
    refreshAutoQuitApplicationRules();
    // What a hidden tick checks every second: any change ends its rest. So does a change of the
    // running programs: a rest taken before a program was known as a browser ends with it.
    for (const auto changed : {&AppState::autoQuitStartedAtChanged, &AppState::localSingleLoopEnabledChanged,
                               &AppState::nowPlayingChanged, &AppState::settingsChanged, &AppState::runningAppsChanged})
        connect(this, changed, this, &AppState::wakeRefreshTick);
    connect(m_env.configuration, &QuaymarkConfigurationStore::changed, this, &AppState::wakeRefreshTick);
    m_isCreated = true;
}

AppState::~AppState() = default;

void AppState::loadInitialRunningApps()
{
    if (!m_apps.runningApps.isEmpty() || !m_env.runningAppsService)
        return;
    QList<RunningAppInfo> apps = m_env.runningAppsService->snapshot(m_apps.activeBundleIdentifier, m_env.badgeService.get(),
                                                                     m_apps.keptApps);
    m_apps.runningAppsSignature = RunningAppSignature::of(apps);
    m_apps.runningApps = std::move(apps);
    Q_EMIT runningAppsChanged();
}

QCoro::Task<void> AppState::start(FullDiskAccessSnapshot fullDiskAccessSnapshot)
{
    QPointer<AppState> self(this);
    updateFullDiskAccessSnapshot(fullDiskAccessSnapshot);
    setDefaultAutoQuitChoice(m_env.configuration->withConfiguration(
        [](const QuaymarkConfiguration& c) { return c.playback.defaultAutoQuitChoice; }));

    if (m_env.notifications && !m_tasks->panelObserversInstalled) {
        m_tasks->panelObserversInstalled = true;
        m_env.notifications->observe(QStringLiteral("Quaymark.panelDidShow"), &m_tasks->observerContext,
                                     [this](const Notification&) {
                                         // The hidden tick reads the browser in front again after the panel.
                                         m_loop.lastBackgroundTabRead.reset();
                                         wakeRefreshTick();
                                         aiConversationPanelDidShow();
                                     });
        m_env.notifications->observe(QStringLiteral("Quaymark.applicationDrawerDidShow"), &m_tasks->observerContext,
                                     [this](const Notification&) { wakeRefreshTick(); });
        m_env.notifications->observe(QStringLiteral("Quaymark.panelDidHide"), &m_tasks->observerContext,
                                     [this](const Notification&) {
                                         // A shown tick's rest ends: the hidden tick has work of its own.
                                         wakeRefreshTick();
                                         aiConversationPanelDidHide();
                                     });
    }

    if (m_panel.isSystemDockDisabled && m_env.seams.systemDock) {
        if (!m_env.seams.systemDock->disableSystemDock() && m_env.seams.systemDock->restoreSystemDock()) {
            m_panel.isSystemDockDisabled = false;
            Q_EMIT systemDockDisabledChanged();
            m_env.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.systemDockDisabled = false; });
        }
    }

    registerVolumeObservers();
    registerTrashDirectoryMonitor();
    registerAppLifecycleObservers();
    registerBrowserTabInteractionMonitor();

    if (const auto previews = m_env.seams.tabPreviews) {
        // The only suspension: the cache loads its index on its own queue.
        co_await previews->ensureCacheIndexLoaded();
        if (!self)
            co_return;
    }

    refreshRunningApps(false, true);
    refreshMountedVolumes();
    refreshTrashInfo();
    refreshShadowrocketInfo(true);

    if (m_panel.settings.showPlayer) {
        if (!m_players.merge.allItems.isEmpty())
            updateNowPlaying(m_players.merge.allItems, false);
        refreshNowPlayingAfterPanelShows();
    }

    if (m_env.badgeService) {
        m_env.badgeService->refresh(fullDiskAccessSnapshot, [self] {
            if (self)
                self->applyMenuBarBadgeCounts();
        });
    }
    refreshBrowserWindowInventory(false, std::nullopt);

    installRefreshTimer();

    if (const auto& player = m_env.seams.player) {
        player->startAudioOutputMonitor([self] {
            if (self)
                self->refreshNowPlayingAfterAudioChange();
        });
        hookSystemPlayerChanges();
    }

    if (isTabPreviewFeatureOn()) {
        if (const auto& previews = m_env.seams.tabPreviews)
            previews->startRecorder();
        scheduleBrowserTabPreviewStartupObservation();
    }

    if (m_env.workspace && !m_tasks->activeApplicationObserver) {
        m_tasks->activeApplicationObserver = connect(
            m_env.workspace.get(), &platform::Workspace::applicationActivated, &m_tasks->observerContext,
            [this](const platform::RunningApplication& app) {
                const std::optional<QString> bundleID =
                    app.bundleIdentifier.isEmpty() ? std::nullopt : std::optional<QString>(app.bundleIdentifier);
                // A later turn of the main loop, after the notification has been delivered.
                QMetaObject::invokeMethod(this, [this, bundleID] { handleApplicationActivated(bundleID); },
                                          Qt::QueuedConnection);
            });
    }
    m_loop.isStarted = true;
}

void AppState::installRefreshTimer()
{
    QPointer<AppState> self(this);
    // On whole seconds: the program's other one-second checks fire in the same wake-up.
    m_tasks->refreshTimer = ScheduledTask(m_env.scheduler, m_env.scheduler->everyCoarse(refreshInterval, this, [self] {
        if (self)
            self->refreshPeriodic();
    }));
}

void AppState::hookSystemPlayerChanges()
{
    QPointer<AppState> self(this);
    m_env.seams.player->setSystemChangeHandler([self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self || !self->m_panel.settings.showPlayer || !self->m_env.seams.player)
                    return;
                const qint64 generation = self->m_players.nowPlayingCommandGeneration;
                self->m_env.seams.player->refreshSystemPlayers([self, generation](const QList<NowPlayingInfo>& items) {
                    if (self && self->m_players.nowPlayingCommandGeneration == generation)
                        self->updateNowPlaying(items, true);
                });
            },
            Qt::QueuedConnection);
    });
}

void AppState::registerVolumeObservers()
{
    if (!m_tasks->volumeObservers.empty() || !m_env.volumes)
        return;
    platform::Volumes* volumes = m_env.volumes.get();
    // Mount and unmount alike: the work runs in a later turn of the main loop.
    const auto handler = [this](const QString&) {
        QMetaObject::invokeMethod(this, [this] { handleVolumeChange(); }, Qt::QueuedConnection);
    };
    m_tasks->volumeObservers.push_back(connect(volumes, &platform::Volumes::didMount, &m_tasks->observerContext, handler));
    m_tasks->volumeObservers.push_back(connect(volumes, &platform::Volumes::didUnmount, &m_tasks->observerContext, handler));
    registerDiskDisappearedObserver();
}

void AppState::handleVolumeChange()
{
    refreshMountedVolumes();
    // The Trash folders follow the volumes mounted now.
    registerTrashDirectoryMonitor();
}

void AppState::registerDiskDisappearedObserver()
{
    if (m_tasks->diskArbitrationSession || !m_env.volumes)
        return;
    // No session: the mount notifications remain the only volume triggers.
    std::shared_ptr<platform::DiskSession> session = m_env.volumes->openDiskSession();
    if (!session)
        return;
    m_tasks->diskArbitrationSession = session;
    const QPointer<AppState> self(this);
    const auto changed = [self](const QString&) { handleDiskArbitrationChange(self); };
    platform::DiskSession* events = session.get();
    connect(events, &platform::DiskSession::diskAppeared, &m_tasks->observerContext, changed);
    connect(events, &platform::DiskSession::diskDisappeared, &m_tasks->observerContext, changed);
    connect(events, &platform::DiskSession::volumePathChanged, &m_tasks->observerContext, changed);
}

void AppState::handleDiskArbitrationChange(const QPointer<AppState>& state)
{
    if (state)
        state->scheduleVolumeRefreshAfterDiskChange();
}

void AppState::registerTrashDirectoryMonitor()
{
    const bool includesVolumeTrashes =
        m_background.fullDiskAccessSnapshot.effectiveState == FullDiskAccessEffectiveState::effective;
    // The volumes and their Trash folders are looked up on the monitor's queue.
    auto directories = [volumes = m_env.volumes, includesVolumeTrashes, userTrash = m_env.trashDirectory] {
        QStringList volumeRoots;
        if (includesVolumeTrashes && volumes) {
            for (const platform::MountedVolume& volume : volumes->mountedVolumes())
                volumeRoots.append(volume.path);
        }
        return TrashService::directories(includesVolumeTrashes, volumeRoots, userTrash);
    };
    const QPointer<AppState> self(this);
    AppState* receiver = this; // outlives the monitor's thread (see Tasks)
    m_tasks->trashDirectoryMonitor.setFileEvents(m_env.fileEvents);
    if (const auto& reads = m_env.seams.backgroundReads) {
        reads->useTrashWatches(&m_tasks->trashDirectoryMonitor);
        // The folders watched now may differ from those the last read came from.
        reads->noteTrashChanged();
    }
    m_tasks->trashDirectoryMonitor.start(std::move(directories), [self, receiver] {
        // On the monitor's queue: only hand the change to the main thread.
        QMetaObject::invokeMethod(
            receiver,
            [self] {
                if (!self)
                    return;
                if (const auto& reads = self->m_env.seams.backgroundReads)
                    reads->noteTrashChanged();
                self->refreshTrashInfoSoon();
            },
            Qt::QueuedConnection);
    });
}

const TrashDirectoryMonitor& AppState::trashDirectoryMonitor() const
{
    return m_tasks->trashDirectoryMonitor;
}

void AppState::registerAppLifecycleObservers()
{
    if (!m_tasks->appLifecycleObservers.empty() || !m_env.workspace)
        return;
    platform::Workspace* workspace = m_env.workspace.get();
    m_tasks->appLifecycleObservers.push_back(connect(
        workspace, &platform::Workspace::applicationLaunched, &m_tasks->observerContext,
        [this](const platform::RunningApplication& app) {
            const auto optional = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
            const auto bundleID = optional(app.bundleIdentifier);
            const auto path = optional(app.bundlePath);
            const auto name = optional(app.name);
            QMetaObject::invokeMethod(this, [this, bundleID, path, name] { handleApplicationLaunched(bundleID, path, name); },
                                      Qt::QueuedConnection);
        }));
    m_tasks->appLifecycleObservers.push_back(connect(
        workspace, &platform::Workspace::applicationTerminated, &m_tasks->observerContext,
        [this](const platform::RunningApplication& app) {
            const QString appID = RunningAppsService::appID(app);
            QMetaObject::invokeMethod(this, [this, appID] { handleApplicationTerminated(appID); }, Qt::QueuedConnection);
        }));
    if (m_env.windowServer)
        m_tasks->appLifecycleObservers.push_back(connect(m_env.windowServer.get(), &platform::WindowServer::windowListChanged,
                                                         &m_tasks->observerContext, [this] {
                                                             ++m_loop.windowListChanges;
                                                             refreshListedWindowsSoon();
                                                             if (m_loop.restsForTabPreviews)
                                                                 wakeRefreshTick();
                                                             handleBrowserTabsAnnounced(0);
                                                         }));
    if (m_env.browserTabChanges)
        m_tasks->appLifecycleObservers.push_back(connect(m_env.browserTabChanges.get(), &BrowserTabChangeFollower::changed,
                                                         &m_tasks->observerContext,
                                                         [this](qint32 pid) { handleBrowserTabsAnnounced(pid); }));
    if (m_env.browserTabChanges)
        m_tasks->appLifecycleObservers.push_back(connect(m_env.browserTabChanges.get(), &BrowserTabChangeFollower::treeJoined,
                                                         &m_tasks->observerContext,
                                                         [this](qint32 pid) { handleBrowserTabsAnnounced(pid, true); }));
    if (m_env.browserTabChanges)
        m_tasks->appLifecycleObservers.push_back(
            connect(m_env.browserTabChanges.get(), &BrowserTabChangeFollower::renamed, &m_tasks->observerContext,
                    [this](qint32 pid, const QString& element, const QString& name) { handleBrowserTabRenamed(pid, element, name); }));
    if (m_env.browserTabChanges)
        m_tasks->appLifecycleObservers.push_back(connect(m_env.browserTabChanges.get(), &BrowserTabChangeFollower::sessionWritten,
                                                         &m_tasks->observerContext,
                                                         [this](qint32 pid) {
                                                             ++m_genericTabs.sessionWritesHeard;
                                                             handleBrowserSessionWritten(pid);
                                                         }));
}

void AppState::handleApplicationLaunched(const std::optional<QString>& bundleIdentifier,
                                         const std::optional<QString>& bundlePath, const std::optional<QString>& name)
{
    // An application quit by auto-quit and opened again leaves the notice.
    markAutoQuitNoticeReopened(bundleIdentifier,
                               bundlePath ? std::optional(QUrl::fromLocalFile(*bundlePath)) : std::nullopt, name);
    scheduleRunningAppsRefreshAfterLifecycleChange(AppLifecycleRefreshCoordinator::afterLaunch);
    refreshBadges();
    wakeRefreshTick();
}

void AppState::handleApplicationTerminated(const QString& appID)
{
    // Another process of the same application still runs: its browser windows stay remembered.
    bool stillRunning = false;
    if (m_env.workspace) {
        for (const platform::RunningApplication& app : m_env.workspace->runningApplications()) {
            if (RunningAppsService::appID(app) == appID) {
                stillRunning = true;
                break;
            }
        }
    }
    if (!stillRunning && m_env.browserWindowRegistry)
        m_env.browserWindowRegistry->remove(appID);
    scheduleRunningAppsRefreshAfterLifecycleChange(AppLifecycleRefreshCoordinator::afterTermination);
    wakeRefreshTick();
}

void AppState::handleApplicationActivated(const std::optional<QString>& bundleIdentifier)
{
    updateActiveApplication(bundleIdentifier);
    resetAutoQuitTimerForActiveApp();
    scheduleBrowserTabObservationRefresh(bundleIdentifier);
    wakeRefreshTick();
}

void AppState::registerBrowserTabInteractionMonitor()
{
    if (m_tasks->browserTabInteractionMonitor || !m_env.eventMonitor)
        return;
    QPointer<AppState> self(this);
    std::weak_ptr<platform::EventMonitor> monitor = m_env.eventMonitor;
    m_tasks->browserTabInteractionMonitor = m_env.eventMonitor->addGlobalMonitor(
        BrowserTabInteractionFilter::monitorMask, [self, monitor](const platform::GlobalEvent& event) {
            // Decide at once; a key event that does not pass goes no further than this line.
            if (!BrowserTabInteractionFilter::passes(event))
                return;
            BrowserTabInteractionFilter::Interaction interaction;
            interaction.eventTypeRaw = static_cast<unsigned>(event.type);
            interaction.keyCode = event.type == platform::GlobalEventType::KeyDown ? event.keyCode : 0;
            interaction.modifierFlags = event.modifierFlags;
            if (event.type != platform::GlobalEventType::KeyDown) {
                if (const auto m = monitor.lock())
                    interaction.mouseLocation = m->currentPointerLocation();
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, interaction] {
                    if (self)
                        self->handleBrowserInteraction(interaction);
                },
                Qt::QueuedConnection);
        });
    m_loop.hasEventMonitor = m_tasks->browserTabInteractionMonitor.has_value();
}

void AppState::updateFullDiskAccessSnapshot(const FullDiskAccessSnapshot& snapshot)
{
    if (snapshot.generation < m_background.fullDiskAccessSnapshot.generation)
        return;
    const auto previous = m_background.fullDiskAccessSnapshot.effectiveState;
    m_background.fullDiskAccessSnapshot = snapshot;
    if (snapshot.effectiveState != previous)
        Q_EMIT changed();
}

void AppState::applyMenuBarBadgeCounts()
{
    if (!m_env.badgeService)
        return;
    const auto& badges = m_env.badgeService->badges();
    QList<RunningAppInfo> apps = m_apps.runningApps;
    for (RunningAppInfo& app : apps) {
        const int count = app.bundleIdentifier ? int(badges.value(*app.bundleIdentifier, 0)) : 0;
        if (count != app.notificationBadgeCount)
            app.notificationBadgeCount = count;
    }
    publishRunningApps(std::move(apps));
}

void AppState::refreshNowPlayingAfterAudioChange()
{
    if (!m_panel.settings.showPlayer)
        return;
    const TaskSlot::Token token = m_tasks->audioTriggeredNowPlaying.start();
    [](AppState* state, TaskSlot::Token token) -> QCoro::Task<void> {
        Scheduler& scheduler = *state->m_env.scheduler;
        QPointer<AppState> self(state);
        for (const Duration wait : {seconds(0.3), seconds(1.2)}) {
            co_await scheduler.delay(wait);
            if (token.isCancelled() || !self)
                co_return;
            self->refreshNowPlaying();
        }
    }(this, token);
}

} // namespace quaymark
