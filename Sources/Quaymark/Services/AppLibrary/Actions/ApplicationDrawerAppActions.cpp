#include "Services/AppLibrary/Actions/ApplicationDrawerAppActions.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"
#include "Services/Apps/AppTerminationWaiter.hpp"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

// A record's keys: its id and those of its bundle, without a pid.
QSet<QString> drawerRecordKeys(const RunningAppInfo& record)
{
    QSet<QString> keys = AppTerminationWaiter::matchingIDs(record.bundleIdentifier, record.bundleURL, std::nullopt);
    keys.insert(record.id);
    return keys;
}

QSet<QString> drawerEntryKeys(const LaunchpadAppInfo& app)
{
    return AppTerminationWaiter::matchingIDs(app.bundleIdentifier, app.appURL, std::nullopt);
}

std::optional<RunningAppInfo> firstRecordMeeting(const QList<RunningAppInfo>& records, const LaunchpadAppInfo& app, bool runningOnly)
{
    const QSet<QString> keys = drawerEntryKeys(app);
    for (const RunningAppInfo& record : records) {
        if (runningOnly && !record.isRunning)
            continue;
        if (drawerRecordKeys(record).intersects(keys))
            return record;
    }
    return std::nullopt;
}

} // namespace

ApplicationDrawerAppActions::ApplicationDrawerAppActions(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

void ApplicationDrawerAppActions::refresh()
{
    if (m_deps.refresh)
        m_deps.refresh();
}

QString ApplicationDrawerAppActions::openPath(const QUrl& url, const std::optional<QString>& bundleIdentifier) const
{
    return m_deps.openPath ? m_deps.openPath(url, bundleIdentifier) : standardizedPath(url);
}

std::optional<ApplicationDrawerRuntimeItem> ApplicationDrawerAppActions::runtimeItem(const LaunchpadAppInfo& app) const
{
    return m_deps.runtimeItem ? m_deps.runtimeItem(app.id) : std::nullopt;
}

bool ApplicationDrawerAppActions::isQuaymark(const LaunchpadAppInfo& app) const
{
    const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app);
    return item && ApplicationDrawerRuntimeService::isQuaymark(*item, m_deps.environment);
}

bool ApplicationDrawerAppActions::open(const LaunchpadAppInfo& app, std::function<void(bool)> opened)
{
    const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app);
    if (item && item->kind == ApplicationDrawerRuntimeKind::helper)
        return false;
    if (m_deps.markSearchResultUsed)
        m_deps.markSearchResultUsed();
    if (m_deps.state.uncommonLink)
        if (const std::optional<ShortcutItem> link = m_deps.state.uncommonLink(app)) {
            if (m_deps.state.launch)
                m_deps.state.launch(*link);
            if (m_deps.closeDrawer)
                m_deps.closeDrawer();
            return true;
        }
    if (item && ApplicationDrawerRuntimeService::isQuaymark(*item, m_deps.environment)) {
        if (m_deps.openSettings)
            m_deps.openSettings();
        return true;
    }
    const QUrl url = item && item->ownerAppURL ? *item->ownerAppURL : app.appURL;
    // The owner's path stands alone; the entry's own may be a desktop entry the workspace maps.
    const QString path = item && item->ownerAppURL ? standardizedPath(url) : openPath(url, app.bundleIdentifier);
    const bool recordsUse = !item || item->kind == ApplicationDrawerRuntimeKind::program;
    if (m_deps.closeDrawer)
        m_deps.closeDrawer();
    if (!m_deps.workspace)
        return true;
    [](QPointer<ApplicationDrawerAppActions> self, std::shared_ptr<platform::Workspace> workspace, QString path, QUrl url,
       LaunchpadAppInfo app, bool recordsUse, std::function<void(bool)> opened) -> QCoro::Task<void> {
        platform::OpenConfiguration configuration;
        configuration.activates = true;
        const auto result = co_await workspace->openApplication(path, configuration);
        if (!self)
            co_return;
        if (!result) {
            self->showDrawerAlert(QuaymarkL10n::string(QStringLiteral("application.open.failure.title"), QStringLiteral("App Didn't Open")),
                                  QuaymarkL10n::format(QStringLiteral("application.open.failure.message"),
                                                       QStringLiteral("Couldn't open “%@.” The app's location may no longer be valid."),
                                                       ApplicationDrawerRuntimeService::displayName(url, self->m_deps.environment)));
        } else if (recordsUse) {
            if (self->m_deps.recordLaunch)
                self->m_deps.recordLaunch(app);
            if (self->m_deps.state.watchAutoQuitForDrawerApp)
                self->m_deps.state.watchAutoQuitForDrawerApp(app.bundleIdentifier, app.appURL);
        }
        if (opened)
            opened(result.has_value());
        self->refresh();
    }(QPointer(this), m_deps.workspace, path, url, app, recordsUse, std::move(opened));
    return true;
}

QList<platform::RunningApplication> ApplicationDrawerAppActions::terminateAll(const QList<platform::RunningApplication>& processes)
{
    QList<platform::RunningApplication> asked;
    if (!m_deps.workspace)
        return asked;
    for (const platform::RunningApplication& process : processes) {
        if (m_deps.environment.isTerminated(process))
            continue;
        m_deps.workspace->terminate(process.pid);
        asked.append(process);
    }
    return asked;
}

QSet<QString> ApplicationDrawerAppActions::quitKeys(const LaunchpadAppInfo& app) const
{
    if (const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app))
        return ApplicationDrawerRuntimeService::appIDs(*item);
    return drawerEntryKeys(app);
}

void ApplicationDrawerAppActions::quit(const LaunchpadAppInfo& app)
{
    const QList<platform::RunningApplication> processes = liveRunningApplications(app);
    if (processes.isEmpty())
        return;
    armForceQuitIfStillRunning(app, terminateAll(processes));
}

void ApplicationDrawerAppActions::armForceQuitIfStillRunning(const LaunchpadAppInfo& app,
                                                             const QList<platform::RunningApplication>& askedToQuit)
{
    // The mark holds the processes asked, by pid: a later instance of the application is not marked.
    if (m_deps.runtimeActions) {
        m_deps.runtimeActions->armForceQuitIfStillRunning(app, askedToQuit, [self = QPointer(this)] {
            if (self)
                self->refresh();
        });
        return;
    }
    refresh();
}

QSet<QString> ApplicationDrawerAppActions::drawerForceQuitRequestedAppIDs() const
{
    return m_deps.runtimeActions ? m_deps.runtimeActions->forceQuitRequestedAppIDs() : QSet<QString>{};
}

ApplicationDrawerAppActions::QuitOffer ApplicationDrawerAppActions::quitOffer(const LaunchpadAppInfo& app) const
{
    QuitOffer offer;
    offer.record = runningApp(app);
    if (offer.record)
        offer.offersForceQuit = m_deps.state.forceQuitRequestedAppIDs && m_deps.state.forceQuitRequestedAppIDs().contains(offer.record->id);
    else
        offer.offersForceQuit = drawerForceQuitRequestedAppIDs().contains(app.id);
    return offer;
}

void ApplicationDrawerAppActions::performQuit(const LaunchpadAppInfo& app, const QuitOffer& offer)
{
    if (offer.record) {
        const auto& command = offer.offersForceQuit ? m_deps.state.forceQuit : m_deps.state.quit;
        if (command)
            command(*offer.record);
        refresh();
        return;
    }
    if (offer.offersForceQuit && m_deps.runtimeActions)
        if (const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app)) {
            m_deps.runtimeActions->forceQuitRuntimeItem(app, *item, [self = QPointer(this)] {
                if (self)
                    self->refresh();
            });
            return;
        }
    quit(app);
}

void ApplicationDrawerAppActions::relaunch(const LaunchpadAppInfo& app)
{
    const QList<platform::RunningApplication> processes = liveRunningApplications(app);
    if (processes.isEmpty())
        return;
    const std::optional<QUrl> url = relaunchURL(app, processes);
    if (!url || !m_deps.workspace || !m_deps.scheduler)
        return;
    terminateAll(processes);
    [](QPointer<ApplicationDrawerAppActions> self, std::shared_ptr<platform::Workspace> workspace, Scheduler& scheduler,
       QSet<QString> keys, QString path, LaunchpadAppInfo app) -> QCoro::Task<void> {
        const bool stopped = co_await AppTerminationWaiter::waitUntilStopped(workspace, scheduler, std::move(keys), relaunchQuitTimeout);
        if (!self)
            co_return;
        if (!stopped) {
            self->showQuitBlockedAlert(app, QuaymarkL10n::string(QStringLiteral("appMenu.relaunch"), QStringLiteral("Quit and Reopen")));
            self->refresh();
            co_return;
        }
        platform::OpenConfiguration configuration;
        configuration.activates = false;
        co_await workspace->openApplication(std::move(path), configuration); // a failed reopen shows nothing
        if (self)
            self->refresh();
    }(QPointer(this), m_deps.workspace, *m_deps.scheduler, quitKeys(app), standardizedPath(*url), app);
}

void ApplicationDrawerAppActions::uninstall(const LaunchpadAppInfo& app)
{
    if (AppUninstallService::isSystemApplication(app.appURL)) {
        if (m_deps.beep)
            m_deps.beep();
        return;
    }
    if (!m_deps.uninstaller)
        return;
    const QRectF frame = m_deps.drawerFrame ? m_deps.drawerFrame() : QRectF();
    m_deps.uninstaller->open(AppUninstallTarget(app), app.icon, frame, [self = QPointer(this), app] {
        if (self && self->m_deps.refreshAfterUninstalling)
            self->m_deps.refreshAfterUninstalling(app);
    });
}

QUrl ApplicationDrawerAppActions::finderRevealTargetURL(const LaunchpadAppInfo& app) const
{
    const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app);
    if (item && item->kind == ApplicationDrawerRuntimeKind::helper)
        for (const platform::RunningApplication& process : item->runningApplications) {
            if (process.bundlePath.isEmpty() || m_deps.environment.isTerminated(process))
                continue;
            const QString path = standardizedPath(process.bundlePath);
            if (QFileInfo(path).suffix().compare(QStringLiteral("app"), Qt::CaseInsensitive) == 0)
                return QUrl::fromLocalFile(path);
        }
    return standardizedFileURL(app.appURL);
}

void ApplicationDrawerAppActions::revealInFinder(const LaunchpadAppInfo& app)
{
    const QUrl target = finderRevealTargetURL(app);
    if (m_deps.protectFinderReveal)
        m_deps.protectFinderReveal(finderRevealProtection);
    if (m_deps.reveal && m_deps.reveal(target))
        return;
    showDrawerAlert(QuaymarkL10n::string(QStringLiteral("application.notFound.title"), QStringLiteral("App Not Found")),
                    QuaymarkL10n::string(QStringLiteral("application.notFound.message"),
                                         QStringLiteral("The app's location is no longer valid. Quaymark will refresh the app list.")));
    if (m_deps.forceLibraryRescan)
        m_deps.forceLibraryRescan();
}

ApplicationSearchAliases ApplicationDrawerAppActions::appSearchAliases() const
{
    return m_deps.readAliasesText ? ApplicationSearchAliasCodec::decode(m_deps.readAliasesText()) : ApplicationSearchAliases{};
}

void ApplicationDrawerAppActions::showSearchAliasEditor(const LaunchpadAppInfo& app)
{
    if (!m_deps.openAliasEditor)
        return;
    const QRectF frame = m_deps.drawerFrame ? m_deps.drawerFrame() : QRectF();
    m_deps.openAliasEditor(app.name, appSearchAliases().value(app.id), frame, [self = QPointer(this), id = app.id](const QString& typed) {
        if (!self || !self->m_deps.writeAliasesText)
            return;
        // Read again: the aliases may have changed while the editor was open.
        self->m_deps.writeAliasesText(
            ApplicationSearchAliasCodec::encode(ApplicationSearchAliasCodec::withSavedAlias(self->appSearchAliases(), id, typed)));
    });
}

std::optional<LaunchpadAppInfo> ApplicationDrawerAppActions::matchedLibraryApp(const ShortcutItem& shortcut) const
{
    const std::optional<QString> path = m_deps.state.linkAppPath ? m_deps.state.linkAppPath(shortcut) : std::nullopt;
    if (!path || !m_deps.libraryApps)
        return std::nullopt;
    for (const LaunchpadAppInfo& app : m_deps.libraryApps())
        if (standardizedPath(app.appURL) == *path)
            return app;
    return std::nullopt;
}

QList<platform::RunningApplication> ApplicationDrawerAppActions::liveRunningApplications(const LaunchpadAppInfo& app) const
{
    if (const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app)) {
        QList<platform::RunningApplication> live;
        for (const platform::RunningApplication& process : item->runningApplications)
            if (!m_deps.environment.isTerminated(process))
                live.append(process);
        return live;
    }
    return m_deps.indexedRunningApplications ? m_deps.indexedRunningApplications(app) : QList<platform::RunningApplication>{};
}

std::optional<RunningAppInfo> ApplicationDrawerAppActions::runningApp(const LaunchpadAppInfo& app) const
{
    return m_deps.state.runningApps ? firstRecordMeeting(m_deps.state.runningApps(), app, true) : std::nullopt;
}

std::optional<RunningAppInfo> ApplicationDrawerAppActions::placementRunningApp(const LaunchpadAppInfo& app) const
{
    return m_deps.state.runningApps ? firstRecordMeeting(m_deps.state.runningApps(), app, false) : std::nullopt;
}

std::optional<QUrl> ApplicationDrawerAppActions::relaunchURL(const LaunchpadAppInfo& app,
                                                             const QList<platform::RunningApplication>& applications) const
{
    if (const std::optional<ApplicationDrawerRuntimeItem> item = runtimeItem(app); item && item->ownerAppURL)
        return item->ownerAppURL;
    return runningBundleURL(applications);
}

std::optional<QUrl> ApplicationDrawerAppActions::runningBundleURL(const QList<platform::RunningApplication>& applications)
{
    for (const platform::RunningApplication& process : applications)
        if (!process.bundlePath.isEmpty())
            return QUrl::fromLocalFile(process.bundlePath);
    return std::nullopt;
}

void ApplicationDrawerAppActions::showDrawerAlert(const QString& title, const QString& message)
{
    if (m_deps.alerts)
        m_deps.alerts->show(title, message);
}

void ApplicationDrawerAppActions::showQuitBlockedAlert(const LaunchpadAppInfo& app, const QString& actionName)
{
    showDrawerAlert(QuaymarkL10n::format(QStringLiteral("application.action.failure.title"), QStringLiteral("%@ Didn't Finish"), actionName),
                    QuaymarkL10n::format(QStringLiteral("application.action.failure.message"),
                                         QStringLiteral("“%@” may have a save window or confirmation dialog, or the app may have blocked the action."),
                                         app.name));
}

} // namespace quaymark
