#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"
#include "Services/Apps/AppTerminationWaiter.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

QList<qint32> runtimePids(const QList<platform::RunningApplication>& processes)
{
    QList<qint32> pids;
    for (const platform::RunningApplication& process : processes)
        pids.append(process.pid);
    return pids;
}

// Only the "pid:" keys: they match the processes asked and no later instance of the application.
QSet<QString> runtimePidKeys(const QList<platform::RunningApplication>& processes)
{
    QSet<QString> keys;
    for (const platform::RunningApplication& process : processes)
        keys.unite(AppTerminationWaiter::matchingIDs(std::nullopt, std::nullopt, process.pid));
    return keys;
}

bool runtimeSameProcess(const platform::RunningApplication& a, const platform::RunningApplication& b)
{
    return a.pid == b.pid && a.bundleIdentifier == b.bundleIdentifier && a.bundlePath == b.bundlePath;
}

} // namespace

ApplicationDrawerRuntimeActions::ApplicationDrawerRuntimeActions(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (m_deps.workspace)
        connect(m_deps.workspace.get(), &platform::Workspace::applicationTerminated, this,
                [this](const platform::RunningApplication& application) { forgetProcess(application.pid); });
}

QSet<QString> ApplicationDrawerRuntimeActions::forceQuitRequestedAppIDs() const
{
    QSet<QString> ids;
    for (auto mark = m_marks.constBegin(); mark != m_marks.constEnd(); ++mark)
        ids.insert(mark.key());
    return ids;
}

QList<qint32> ApplicationDrawerRuntimeActions::forceQuitRequestedPids(const QString& appID) const
{
    return runtimePids(m_marks.value(appID));
}

QList<platform::RunningApplication> ApplicationDrawerRuntimeActions::unterminated(const ApplicationDrawerRuntimeItem& item) const
{
    QList<platform::RunningApplication> running;
    for (const platform::RunningApplication& process : item.runningApplications)
        if (!m_deps.environment.isTerminated(process))
            running.append(process);
    return running;
}

bool ApplicationDrawerRuntimeActions::isQuaymark(const ApplicationDrawerRuntimeItem& item) const
{
    return ApplicationDrawerRuntimeService::isQuaymark(item, m_deps.environment);
}

void ApplicationDrawerRuntimeActions::dropFromMarks(const std::function<bool(const platform::RunningApplication&)>& gone)
{
    bool changed = false;
    for (auto mark = m_marks.begin(); mark != m_marks.end();) {
        mark->removeIf(gone);
        if (mark->isEmpty()) {
            mark = m_marks.erase(mark);
            changed = true;
        } else {
            ++mark;
        }
    }
    if (changed)
        Q_EMIT forceQuitRequestedAppIDsChanged();
}

void ApplicationDrawerRuntimeActions::pruneMarks()
{
    dropFromMarks([this](const platform::RunningApplication& process) { return m_deps.environment.isTerminated(process); });
}

void ApplicationDrawerRuntimeActions::forgetProcess(qint32 pid)
{
    dropFromMarks([pid](const platform::RunningApplication& process) { return process.pid == pid; });
}

void ApplicationDrawerRuntimeActions::removeFromMark(const QString& appID, const QList<platform::RunningApplication>& processes)
{
    const auto mark = m_marks.find(appID);
    if (mark == m_marks.end())
        return;
    mark->removeIf([&processes](const platform::RunningApplication& marked) {
        return std::any_of(processes.begin(), processes.end(),
                           [&marked](const platform::RunningApplication& process) { return runtimeSameProcess(marked, process); });
    });
    if (mark->isEmpty()) {
        m_marks.erase(mark);
        Q_EMIT forceQuitRequestedAppIDsChanged();
    }
}

ActionMenu ApplicationDrawerRuntimeActions::menu(const ApplicationDrawerRuntimeItem& item, Refresh refresh)
{
    pruneMarks();
    ActionMenu menu;
    QPointer<ApplicationDrawerRuntimeActions> self(this);
    if (item.kind == ApplicationDrawerRuntimeKind::helper) {
        ActionMenuItem entry = ActionMenuItem::action(
            item.ownerName ? QuaymarkL10n::format(QStringLiteral("application.owner.open"), QStringLiteral("Open Main App: %@"), *item.ownerName)
                           : QuaymarkL10n::string(QStringLiteral("application.owner.unknown"), QStringLiteral("Main App: Unknown")),
            [self, item] {
                if (self)
                    self->open(item);
            });
        entry.enabled = item.ownerAppURL.has_value();
        menu.items.append(std::move(entry));
    } else {
        menu.items.append(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("common.open"), QStringLiteral("Open")), [self, item] {
            if (self)
                self->open(item);
        }));
    }
    menu.items.append(ActionMenuItem::separator());
    menu.items.append(ActionMenuItem::action(QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")), [self, item] {
        if (self)
            self->revealInFinder(item);
    }));
    menu.items.append(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("common.copyPath"), QStringLiteral("Copy Path")), [self, item] {
        if (self)
            self->copyPath(item);
    }));
    menu.items.append(ActionMenuItem::separator());
    const bool marked = m_marks.contains(item.app.id);
    ActionMenuItem quit = ActionMenuItem::action(
        marked ? QuaymarkL10n::string(QStringLiteral("appMenu.forceQuit"), QStringLiteral("Force Quit")) : QuaymarkL10n::string(QStringLiteral("appMenu.quit"), QStringLiteral("Quit")),
        [self, item, refresh, marked] {
            if (!self)
                return;
            if (marked)
                self->forceQuitRuntimeItem(item.app, item, refresh);
            else
                self->confirmQuit(item.app, item, refresh);
        });
    quit.enabled = !isQuaymark(item);
    menu.items.append(std::move(quit));
    return menu;
}

void ApplicationDrawerRuntimeActions::open(const ApplicationDrawerRuntimeItem& item)
{
    if (isQuaymark(item)) {
        if (m_deps.openSettings)
            m_deps.openSettings();
        return;
    }
    if (item.kind == ApplicationDrawerRuntimeKind::helper && !item.ownerAppURL) {
        showAlert(QuaymarkL10n::string(QStringLiteral("application.owner.notFound.title"), QStringLiteral("Main App Unknown")),
                  QuaymarkL10n::format(QStringLiteral("application.owner.notFound.message"),
                                       QStringLiteral("Quaymark couldn't find a reliable main app for “%@.”"), item.app.name));
        return;
    }
    if (!m_deps.workspace)
        return;
    const QUrl url = item.ownerAppURL ? *item.ownerAppURL : item.app.appURL;
    [](QPointer<ApplicationDrawerRuntimeActions> self, std::shared_ptr<platform::Workspace> workspace, QUrl url) -> QCoro::Task<void> {
        platform::OpenConfiguration configuration;
        configuration.activates = true;
        const auto opened = co_await workspace->openApplication(standardizedPath(url), configuration);
        if (!self)
            co_return;
        if (!opened) {
            self->showAlert(QuaymarkL10n::string(QStringLiteral("application.open.failure.title"), QStringLiteral("App Didn't Open")),
                            QuaymarkL10n::format(QStringLiteral("application.open.failure.message"),
                                                 QStringLiteral("Couldn't open “%@.” The app's location may no longer be valid."),
                                                 ApplicationDrawerRuntimeService::displayName(url, self->m_deps.environment)));
            co_return;
        }
        if (self->m_deps.closeDrawerAfterOpen)
            self->m_deps.closeDrawerAfterOpen();
    }(QPointer(this), m_deps.workspace, url);
}

QUrl ApplicationDrawerRuntimeActions::finderRevealTargetURL(const ApplicationDrawerRuntimeItem& item)
{
    for (const platform::RunningApplication& process : item.runningApplications)
        if (!process.bundlePath.isEmpty())
            return QUrl::fromLocalFile(standardizedPath(process.bundlePath));
    return standardizedFileURL(item.app.appURL);
}

void ApplicationDrawerRuntimeActions::revealInFinder(const ApplicationDrawerRuntimeItem& item)
{
    if (m_deps.protectFinderReveal)
        m_deps.protectFinderReveal(finderRevealProtection);
    if (m_deps.reveal && m_deps.reveal(finderRevealTargetURL(item)))
        return;
    showAlert(QuaymarkL10n::string(QStringLiteral("application.notFound.title"), QStringLiteral("App Not Found")),
              QuaymarkL10n::string(QStringLiteral("application.notFound.message"), QStringLiteral("The app's location is no longer valid. Quaymark will refresh the app list.")));
    if (m_deps.forceLibraryRescan)
        m_deps.forceLibraryRescan();
}

void ApplicationDrawerRuntimeActions::copyPath(const ApplicationDrawerRuntimeItem& item)
{
    if (m_deps.copyText)
        m_deps.copyText(finderRevealTargetURL(item).toLocalFile());
}

void ApplicationDrawerRuntimeActions::confirmQuit(const LaunchpadAppInfo& app, const ApplicationDrawerRuntimeItem& item, Refresh refresh)
{
    QString message;
    switch (item.kind) {
    case ApplicationDrawerRuntimeKind::program:
        message = QuaymarkL10n::string(QStringLiteral("application.quit.program.message"), QStringLiteral("The app will close."));
        break;
    case ApplicationDrawerRuntimeKind::menuBar:
        message = QuaymarkL10n::string(QStringLiteral("application.quit.menuBar.message"), QStringLiteral("Its menu bar features will stop."));
        break;
    case ApplicationDrawerRuntimeKind::helper:
        message = QuaymarkL10n::format(QStringLiteral("application.quit.helper.message"),
                                       QStringLiteral("This is a background helper for %@. Quitting it may affect background features."),
                                       item.ownerName ? *item.ownerName : QuaymarkL10n::string(QStringLiteral("application.owner.generic"), QStringLiteral("Main App")));
        break;
    }
    const QString title = QuaymarkL10n::format(QStringLiteral("application.quit.confirm.title"), QStringLiteral("Quit “%@”?"), app.name);
    if (!m_deps.alerts)
        return;
    QPointer<ApplicationDrawerRuntimeActions> self(this);
    m_deps.alerts->confirm(title, message, QuaymarkL10n::string(QStringLiteral("appMenu.quit"), QStringLiteral("Quit")), QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                           [self, app, item, refresh](bool confirmed) {
                               if (self && confirmed)
                                   self->quitRuntimeItem(app, item, refresh);
                           });
}

void ApplicationDrawerRuntimeActions::quitRuntimeItem(const LaunchpadAppInfo& app, const ApplicationDrawerRuntimeItem& item,
                                                      Refresh refresh)
{
    if (isQuaymark(item)) {
        showAlert(QuaymarkL10n::string(QStringLiteral("application.quit.self.title"), QStringLiteral("Can't Quit Here")),
                  QuaymarkL10n::format(QStringLiteral("application.quit.self.message"),
                                       QStringLiteral("“%@” is Quaymark itself and can’t be quit from the app drawer."), app.name));
        return;
    }
    const QList<platform::RunningApplication> processes = unterminated(item);
    if (processes.isEmpty() || !m_deps.workspace)
        return;
    QList<platform::RunningApplication> asked;
    for (const platform::RunningApplication& process : processes) {
        if (m_deps.environment.isTerminated(process))
            continue;
        m_deps.workspace->terminate(process.pid);
        asked.append(process);
    }
    armForceQuitIfStillRunning(app, asked, std::move(refresh));
}

void ApplicationDrawerRuntimeActions::armForceQuitIfStillRunning(const LaunchpadAppInfo& app,
                                                                 const QList<platform::RunningApplication>& askedToQuit, Refresh refresh)
{
    if (!m_deps.workspace || !m_deps.scheduler)
        return;
    waitUntilStopped(runtimePidKeys(askedToQuit), quitCheckTimeout,
        [this, appID = app.id, askedToQuit, refresh = std::move(refresh)](bool stopped) {
            if (refresh)
                refresh();
            QList<platform::RunningApplication> stillRunning;
            for (const platform::RunningApplication& process : askedToQuit)
                if (!m_deps.environment.isTerminated(process))
                    stillRunning.append(process);
            if (stopped || stillRunning.isEmpty()) {
                removeFromMark(appID, askedToQuit);
                return;
            }
            const bool isNew = !m_marks.contains(appID);
            if (isNew && m_marks.size() >= maximumMarkedApplications)
                return;
            QList<platform::RunningApplication>& mark = m_marks[appID];
            for (const platform::RunningApplication& process : stillRunning)
                if (std::none_of(mark.begin(), mark.end(),
                                 [&process](const platform::RunningApplication& marked) { return runtimeSameProcess(marked, process); }))
                    mark.append(process);
            if (isNew)
                Q_EMIT forceQuitRequestedAppIDsChanged();
        });
}

void ApplicationDrawerRuntimeActions::forceQuitRuntimeItem(const LaunchpadAppInfo& app, const ApplicationDrawerRuntimeItem& item,
                                                           Refresh refresh)
{
    if (isQuaymark(item) || !m_deps.workspace)
        return;
    pruneMarks();
    QList<platform::RunningApplication> targets = unterminated(item);
    if (const auto mark = m_marks.constFind(app.id); mark != m_marks.constEnd()) {
        const QList<platform::RunningApplication> marked = *mark;
        targets.removeIf([&marked](const platform::RunningApplication& process) {
            return std::none_of(marked.begin(), marked.end(),
                                [&process](const platform::RunningApplication& other) { return runtimeSameProcess(other, process); });
        });
    }
    if (targets.isEmpty()) {
        if (m_marks.remove(app.id))
            Q_EMIT forceQuitRequestedAppIDsChanged();
        return;
    }
    for (const platform::RunningApplication& process : std::as_const(targets))
        m_deps.workspace->forceTerminate(process.pid);
    if (!m_deps.scheduler)
        return;
    waitUntilStopped(runtimePidKeys(targets), forceQuitTimeout,
        [this, app, targets, refresh = std::move(refresh)](bool stopped) {
            if (refresh)
                refresh();
            if (stopped) {
                removeFromMark(app.id, targets);
                return;
            }
            showQuitBlockedAlert(app, QuaymarkL10n::string(QStringLiteral("appMenu.forceQuit"), QStringLiteral("Force Quit")));
        });
}

void ApplicationDrawerRuntimeActions::waitUntilStopped(QSet<QString> keys, Duration timeout, std::function<void(bool)> done)
{
    [](QPointer<ApplicationDrawerRuntimeActions> self, std::shared_ptr<const platform::Workspace> workspace, Scheduler& scheduler,
       QSet<QString> keys, Duration timeout, std::function<void(bool)> done) -> QCoro::Task<void> {
        const bool stopped = co_await AppTerminationWaiter::waitUntilStopped(std::move(workspace), scheduler, std::move(keys), timeout);
        if (self)
            done(stopped);
    }(QPointer(this), m_deps.workspace, *m_deps.scheduler, std::move(keys), timeout, std::move(done));
}

void ApplicationDrawerRuntimeActions::showAlert(const QString& title, const QString& message)
{
    if (m_deps.alerts)
        m_deps.alerts->show(title, message);
}

void ApplicationDrawerRuntimeActions::showQuitBlockedAlert(const LaunchpadAppInfo& app, const QString& actionName)
{
    showAlert(QuaymarkL10n::format(QStringLiteral("application.action.failure.title"), QStringLiteral("%@ Didn't Finish"), actionName),
              QuaymarkL10n::format(QStringLiteral("application.action.failure.message"),
                                   QStringLiteral("“%@” may have a save window or confirmation dialog, or the app may have blocked the action."),
                                   app.name));
}

} // namespace quaymark
