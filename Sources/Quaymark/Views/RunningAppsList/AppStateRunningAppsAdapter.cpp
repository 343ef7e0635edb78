#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"

#include "Models/Browsers/BrowserProgramKind.hpp"
#include "Models/Conversations/RunningThreadOrderAnchors.hpp"
#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/ActiveWindowService.hpp"
#include "Services/Apps/NewWindowActionPolicy.hpp"
#include "Services/TabHistory/BrowserTabRecentStore.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Conversations/WorkBuddy/WorkBuddySessionService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Notes/NotionTimelineFeed.hpp"
#include "Views/Browsers/AppStateBrowserTabActions.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

#include <qcoro/qcorofuture.h>

#include <QPointer>

namespace quaymark {

AppStateRunningAppsAdapter::AppStateRunningAppsAdapter(AppState& state, std::shared_ptr<platform::Workspace> workspace,
                                                       std::shared_ptr<const platform::WindowServer> windowServer,
                                                       Scheduler& scheduler, QObject* parent)
    : RunningAppsState(parent)
    , m_state(state)
    , m_tabActions(std::make_unique<AppStateBrowserTabActions>(state))
    , m_workspace(std::move(workspace))
    , m_activeWindows(std::make_shared<const ActiveWindowService>(windowServer))
    , m_scheduler(scheduler)
    , m_queries(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.activeWindow")))
{
    connect(&state, &AppState::runningAppsChanged, this, &RunningAppsState::runningAppsChanged);
    connect(&state, &AppState::mountedVolumesChanged, this, &RunningAppsState::mountedVolumesChanged);
    connect(&state, &AppState::trashInfoChanged, this, &RunningAppsState::trashInfoChanged);
    if (m_workspace)
        connect(m_workspace.get(), &platform::Workspace::applicationActivated, this,
                &RunningAppsState::applicationActivated);
    if (windowServer)
        connect(windowServer.get(), &platform::WindowServer::windowListChanged, this,
                &RunningAppsState::windowStackingChanged);
    connect(&state, &AppState::shadowrocketInfoChanged, this, &RunningAppsState::shadowrocketInfoChanged);
    connect(&state, &AppState::browserProgramAccessByIDChanged, this, &RunningAppsState::browserProgramAccessChanged);
    connect(&state, &AppState::browserTabSnapshotRevisionChanged, this,
            &RunningAppsState::browserTabSnapshotRevisionChanged);
    connect(&state, &AppState::visibleLoadingBrowserTabIDsChanged, this, &RunningAppsState::browserTabActivityChanged);
    connect(&state, &AppState::audibleGenericTabIDsChanged, this, &RunningAppsState::browserTabActivityChanged);
    connect(&state, &AppState::genericTabNotesChanged, this, &RunningAppsState::browserTabActivityChanged);
    // The notice reads the history, its own marks and which applications run again.
    connect(&state, &AppState::recentAutoQuitHistoryChanged, this, &RunningAppsState::autoQuitNoticeChanged);
    connect(&state, &AppState::autoQuitNoticeChanged, this, &RunningAppsState::autoQuitNoticeChanged);
    connect(&state, &AppState::runningAppsChanged, this, &RunningAppsState::autoQuitNoticeChanged);
    connect(&state, &AppState::sidebarProjectsChanged, this, &RunningAppsState::conversationProjectsChanged);
    connect(&state, &AppState::sidebarProjectsChanged, this, &RunningAppsState::timelineSourcesChanged);
    connect(&NotionTimelineFeeds::shared(), &NotionTimelineFeeds::entriesChanged, this,
            &RunningAppsState::timelineSourcesChanged);
}

QList<DivedSidebarProjectInfo> AppStateRunningAppsAdapter::conversationProjects(const RunningAppInfo& app) const
{
    if (!app.bundleIdentifier)
        return {};
    for (const auto assistant : {AppState::Assistant::Dived, AppState::Assistant::Claude, AppState::Assistant::WorkBuddy,
                                 AppState::Assistant::DSH}) {
        if (AppState::assistantBundleIdentifier(assistant) != *app.bundleIdentifier)
            continue;
        const QList<DivedSidebarProjectInfo>& projects = m_state.sidebarProjects(assistant);
        if (assistant == AppState::Assistant::WorkBuddy)
            return WorkBuddySessionService::includingTaskGroup(projects);
        return projects;
    }
    return {};
}

void AppStateRunningAppsAdapter::openConversation(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind)
{
    switch (kind) {
    case ConversationPreviewKind::claude:
        return m_state.openClaudeSession(thread);
    case ConversationPreviewKind::dived:
        return m_state.openDivedThread(thread);
    case ConversationPreviewKind::workBuddy:
        return m_state.openWorkBuddySession(thread);
    case ConversationPreviewKind::dsh:
        return m_state.openDSHSession(thread);
    }
}

PanelTimelineSources AppStateRunningAppsAdapter::timelineSources() const
{
    PanelTimelineSources sources = RunningAppsState::timelineSources();
    // A running thread keeps the moment it was first seen running from one merge to the next.
    sources.anchors = &RunningThreadOrderAnchors::shared();
    sources.browserKind = [this](const RunningAppInfo& app) -> std::optional<BrowserProgramKind> {
        if (const auto snapshot = m_state.browserProgramAccessSnapshot(app))
            return snapshot->kind;
        return std::nullopt;
    };
    sources.recentActivity = [](const QString& key) -> std::optional<QDateTime> {
        if (BrowserTabRecentStore* store = BrowserTabRecentStore::shared())
            return store->updatedAt(key);
        return std::nullopt;
    };
    sources.conversationProjects = [this](const RunningAppInfo& app) -> QList<DivedSidebarProjectInfo> {
        for (AppState::Assistant assistant : {AppState::Assistant::Dived, AppState::Assistant::Claude,
                                              AppState::Assistant::WorkBuddy, AppState::Assistant::DSH})
            if (app.bundleIdentifier == AppState::assistantBundleIdentifier(assistant))
                return m_state.sidebarProjects(assistant);
        return {};
    };
    sources.notes = [](bool obsidian) {
        QList<PanelTimelineNote> notes;
        for (const NotionSidebarEntry& entry : NotionTimelineFeeds::shared().entries(obsidian))
            notes.append({entry.id, entry.source.pid, entry.source.userID, entry.title, entry.editedAt,
                          entry.filePath.value_or(QString())});
        return notes;
    };
    return sources;
}

QSet<QString> AppStateRunningAppsAdapter::visibleLoadingBrowserTabIDs() const
{
    return m_state.visibleLoadingBrowserTabIDs();
}

QSet<QString> AppStateRunningAppsAdapter::audibleGenericTabIDs() const
{
    return m_state.audibleGenericTabIDs();
}

QHash<QString, QString> AppStateRunningAppsAdapter::genericTabNotes() const
{
    return m_state.genericTabNotes();
}

AppStateRunningAppsAdapter::~AppStateRunningAppsAdapter() = default;

QList<RunningAppInfo> AppStateRunningAppsAdapter::runningApps() const
{
    return m_state.runningApps();
}

int AppStateRunningAppsAdapter::trashItemCount() const
{
    return m_state.trashInfo().itemCount;
}

QList<MountedVolumeInfo> AppStateRunningAppsAdapter::mountedVolumes() const
{
    return m_state.mountedVolumes();
}

void AppStateRunningAppsAdapter::activateLikeDock(const RunningAppInfo& app)
{
    m_state.activateLikeDock(app);
}

void AppStateRunningAppsAdapter::launchShortcut(const QUuid& id)
{
    for (const ShortcutItem& shortcut : m_state.settings().shortcuts)
        if (shortcut.id == id) {
            m_state.launch(shortcut);
            return;
        }
}

bool AppStateRunningAppsAdapter::isBrowser(const RunningAppInfo& app) const
{
    // The browser catalogue by bundle identifier; a Chromium build it does not know counts as none.
    const auto kind = BrowserProgramAccessPolicy::kind(app.bundleIdentifier, false);
    return kind && isBrowserKind(*kind);
}

void AppStateRunningAppsAdapter::activate(const WindowInfo& window)
{
    m_state.activate(window);
}

void AppStateRunningAppsAdapter::prepareForContentActivation()
{
    if (PanelController* panel = PanelController::shared())
        panel->prepareForContentActivation();
}

std::optional<QString> AppStateRunningAppsAdapter::frontmostBundleIdentifier() const
{
    if (!m_workspace)
        return std::nullopt;
    const auto frontmost = m_workspace->frontmostApplication();
    if (!frontmost || !frontmost->hasBundleIdentifier())
        return std::nullopt;
    return frontmost->bundleIdentifier;
}

QCoro::Task<std::optional<quint32>> AppStateRunningAppsAdapter::activeWindowID(QSet<quint32> windowIDs)
{
    // The job holds its own reference to the service: it may finish after this adapter is gone.
    auto future = m_queries->submit(
        [service = m_activeWindows, windowIDs] { return service->activeWindowID(windowIDs); });
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    auto result = co_await future;
    co_return result;
}

QHash<QString, BrowserProgramAccessSnapshot> AppStateRunningAppsAdapter::browserProgramAccessByID() const
{
    return m_state.browserProgramAccessByID();
}

void AppStateRunningAppsAdapter::requestBrowserProgramAccess(const QList<RunningAppInfo>& apps, const QString& featureName)
{
    m_state.requestBrowserProgramAccess(apps, featureName);
}

std::optional<ChromeWindowTabsInfo> AppStateRunningAppsAdapter::chromeTabs(const WindowInfo& window) const
{
    return m_state.chromeTabs(window);
}

std::optional<GenericWindowTabsInfo> AppStateRunningAppsAdapter::genericTabs(const WindowInfo& window) const
{
    return m_state.genericTabs(window);
}

void AppStateRunningAppsAdapter::select(const ChromeTabInfo& chromeTab)
{
    m_state.select(chromeTab);
}

void AppStateRunningAppsAdapter::select(const GenericTabInfo& genericTab)
{
    m_state.select(genericTab);
}

ShadowrocketInfo AppStateRunningAppsAdapter::shadowrocketInfo() const
{
    return m_state.shadowrocketInfo();
}

void AppStateRunningAppsAdapter::quit(const RunningAppInfo& app)
{
    m_state.quit(app);
}

void AppStateRunningAppsAdapter::forceQuit(const RunningAppInfo& app)
{
    m_state.forceQuit(app);
}

QSet<QString> AppStateRunningAppsAdapter::forceQuitRequestedAppIDs() const
{
    return m_state.forceQuitRequestedAppIDs();
}

bool AppStateRunningAppsAdapter::canShowNewWindowAction(const RunningAppInfo& app) const
{
    return m_state.runningAppsService() && NewWindowActionPolicy::canShowNewWindowAction(app, m_workspace.get());
}

void AppStateRunningAppsAdapter::newWindow(const RunningAppInfo& app, std::function<void()> onWindowCreated)
{
    if (!m_state.runningAppsService())
        return;
    m_state.newWindow(app, std::move(onWindowCreated));
}

void AppStateRunningAppsAdapter::toggleShadowrocketVPN()
{
    m_state.toggleShadowrocketVPN();
}

std::optional<double> AppStateRunningAppsAdapter::autoQuitProgress(const RunningAppInfo& app) const
{
    return m_state.autoQuitProgress(app);
}

RunningStatusLightState AppStateRunningAppsAdapter::displayedRunningLightState(RunningStatusLightState state) const
{
    return m_state.displayedRunningLightState(state);
}

AutoQuitCountdownClock* AppStateRunningAppsAdapter::autoQuitCountdownClock() const
{
    return &m_state.autoQuitCountdownClock();
}

QList<AutoQuitHistoryEntry> AppStateRunningAppsAdapter::autoQuitNoticeEntries() const
{
    return m_state.autoQuitNoticeEntries();
}

void AppStateRunningAppsAdapter::dismissAutoQuitNotice()
{
    m_state.dismissAutoQuitNotice();
}

void AppStateRunningAppsAdapter::reopenAutoQuitApplication(const AutoQuitHistoryEntry& entry,
                                                           std::function<void(AutoQuitReopenOutcome)> done)
{
    // Only what the desktop knows is opened, through the workspace; the notice's mark follows a
    // launch that succeeded, so a failed one keeps the entry for another try.
    const QPointer<AppState> state(&m_state);
    const auto markReopened = [state](const AutoQuitHistoryEntry& opened) {
        if (state)
            state->markAutoQuitNoticeReopened(opened.bundleIdentifier, AutoQuitReopening::storedBundleURL(opened), opened.name);
    };
    QCoro::connect(AutoQuitReopening::reopen(m_workspace, entry, markReopened), this,
                   [done = std::move(done)](AutoQuitReopenOutcome outcome) {
                       if (done)
                           done(outcome);
                   });
}

std::optional<QUrl> AppStateRunningAppsAdapter::autoQuitApplicationURL(const AutoQuitHistoryEntry& entry) const
{
    return AutoQuitReopening::resolvedBundleURL(entry, m_workspace.get());
}

void AppStateRunningAppsAdapter::manageAutoQuitHistory()
{
    m_state.setRevealsAutoQuitHistory(true);
    if (SettingsWindowService* settings = SettingsWindowService::shared())
        settings->open(SettingsCategory::advanced);
}

void AppStateRunningAppsAdapter::stopAutoQuitNotice()
{
    if (!m_state.showsAutoQuitNotice())
        return;
    m_state.setShowsAutoQuitNotice(false);
    // The panel's views read the shared store; the state may have been made over another.
    QuaymarkConfigurationStore::shared().set(false, QStringLiteral("Quaymark.showsAutoQuitNotice"));
}

QImage AppStateRunningAppsAdapter::applicationIcon(const std::optional<QString>& bundleIdentifier,
                                                  const std::optional<QString>& bundlePath) const
{
    if (!m_workspace)
        return {};
    QString path = bundlePath.value_or(QString());
    if (path.isEmpty() && bundleIdentifier)
        path = m_workspace->applicationPath(*bundleIdentifier).value_or(QString());
    return path.isEmpty() ? QImage() : m_workspace->icon(path);
}

std::optional<AutoQuitMenu> AppStateRunningAppsAdapter::autoQuitMenu(const RunningAppInfo& app)
{
    return m_state.autoQuitMenu(app.bundleIdentifier, app.bundleURL);
}

BrowserTabActions* AppStateRunningAppsAdapter::browserTabActions() const
{
    return m_tabActions.get();
}

} // namespace quaymark
