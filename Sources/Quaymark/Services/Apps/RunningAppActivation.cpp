#include "Services/Apps/RunningAppsService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Workspace/OpenCommand.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/NewWindowCommandService.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

namespace quaymark {

namespace {

// The workspace stays alive while a started open runs; nothing else of the service is touched.
QCoro::Task<void> openAndForget(std::shared_ptr<platform::Workspace> workspace, QString bundlePath,
                                platform::OpenConfiguration configuration)
{
    (void)co_await workspace->openApplication(std::move(bundlePath), std::move(configuration));
}

// A Dock click on a running application: the open request makes it reopen a window.
QCoro::Task<void> reopen(std::shared_ptr<platform::Workspace> workspace, QString bundlePath, qint32 primaryPID,
                         platform::ActivationOption options)
{
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    const auto opened = co_await workspace->openApplication(std::move(bundlePath), std::move(configuration));
    if (opened)
        workspace->activate(opened->pid, options);
    else if (workspace->application(primaryPID))
        workspace->activate(primaryPID, options);
}

// The bundle's path as the entry's URL gives it.
QString bundlePathOf(const RunningAppInfo& app)
{
    if (!app.bundleURL)
        return {};
    return app.bundleURL->isLocalFile() ? app.bundleURL->toLocalFile() : app.bundleURL->path();
}

// "open -F -a <bundle>"; when the command cannot start, the workspace opens the application
// telling it to ignore its saved state.
QCoro::Task<void> openFreshAndForget(std::shared_ptr<platform::OpenCommand> command,
                                     std::shared_ptr<platform::Workspace> workspace, QString bundlePath)
{
    if (command) {
        QStringList arguments{QStringLiteral("-F"), QStringLiteral("-a"), bundlePath};
        const bool started = co_await command->start(std::move(arguments), RunningAppsService::openCommandTimeout);
        if (started)
            co_return;
    }
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    configuration.ignoresPersistentState = true;
    configuration.arguments = {QStringLiteral("-ApplePersistenceIgnoreState"), QStringLiteral("YES")};
    (void)co_await workspace->openApplication(std::move(bundlePath), std::move(configuration));
}

} // namespace

void RunningAppsService::activate(const RunningAppInfo& app)
{
    if (!app.isRunning) {
        launch(app);
        return;
    }
    if (m_deps.workspace->application(app.pid))
        m_deps.workspace->activate(app.pid, frontmostActivationOptions);
}

void RunningAppsService::activateLikeDock(const RunningAppInfo& app)
{
    if (!app.isRunning) {
        launch(app);
        return;
    }
    platform::Workspace& workspace = *m_deps.workspace;
    const std::optional<platform::RunningApplication> primary = workspace.application(app.pid);
    if (!primary)
        return;
    const QList<platform::RunningApplication> processes = matchingApplications(app, *primary);

    QSet<qint32> pids;
    for (const auto& process : processes)
        pids.insert(process.pid);
    const bool restored = m_deps.accessibility && m_deps.accessibility->restoreAllWindows(pids);

    // The primary last, so that it ends up frontmost.
    for (const auto& process : processes) {
        if (process.pid == primary->pid)
            continue;
        workspace.unhide(process.pid);
        workspace.activate(process.pid, frontmostActivationOptions);
    }
    workspace.unhide(primary->pid);
    workspace.activate(primary->pid, frontmostActivationOptions);

    if (!restored && !primary->bundlePath.isEmpty())
        reopen(m_deps.workspace, primary->bundlePath, primary->pid, frontmostActivationOptions);
}

void RunningAppsService::launch(const RunningAppInfo& app)
{
    const QString path = bundlePathOf(app);
    if (path.isEmpty())
        return;
    if (shouldFreshLaunch(app))
        openFreshApplication(path);
    else
        openApplication(path, true);
}

void RunningAppsService::openApplication(const QString& bundlePath, bool activates)
{
    platform::OpenConfiguration configuration;
    configuration.activates = activates;
    openAndForget(m_deps.workspace, bundlePath, std::move(configuration));
}

void RunningAppsService::openFreshApplication(const QString& bundlePath)
{
    // Where no saved window state exists, a fresh launch is an ordinary one: the arguments that
    // tell a program to ignore it would reach a Linux program as files to open.
    if (!m_deps.clearsSavedApplicationState) {
        openApplication(bundlePath, true);
        return;
    }
    openFreshAndForget(m_deps.openCommand, m_deps.workspace, bundlePath);
}

QCoro::Task<bool> RunningAppsService::newWindow(RunningAppInfo app)
{
    if (!app.isRunning) {
        launch(app);
        co_return true;
    }
    // The window list outlives this call even if the service does not.
    const std::shared_ptr<WindowListService> windows = m_deps.windowListService;
    bool made = false;
    if (app.bundleIdentifier == QLatin1String(finderBundleIdentifier)) {
        made = co_await openNewFinderWindow();
    } else if (m_deps.newWindowCommand) {
        const auto command = m_deps.newWindowCommand;
        made = co_await command->perform(app.pid);
    }
    // The next snapshot reads the process's window titles afresh.
    if (windows)
        windows->clearTitleCache(app.pid);
    co_return made;
}

QCoro::Task<bool> RunningAppsService::openNewFinderWindow()
{
    const std::shared_ptr<platform::ScriptRunner> runner = m_deps.scriptRunner;
    if (!runner)
        co_return false;
    platform::ScriptRequest request;
    request.targetBundleIdentifier = QLatin1String(finderBundleIdentifier);
    request.language = platform::ScriptLanguage::AppleScript;
    request.source = newFinderWindowScript;
    request.operation = platform::ScriptOperation::finderNewWindow;
    request.timeout = finderScriptTimeout;
    // The runner never blocks this thread; past the time-out the script is stopped.
    const platform::ScriptResult result = co_await runner->run(std::move(request));
    if (!result)
        QuaymarkDiagnostics::debug(QStringLiteral("New Finder window script failed: %1").arg(result.error().message));
    co_return result.has_value();
}

QSet<QString> RunningAppsService::freshLaunchMarks() const
{
    if (!m_deps.runtime)
        return {};
    const QStringList list = m_deps.runtime->value(QString::fromLatin1(freshLaunchAppIDsKey), QStringList());
    return QSet<QString>(list.cbegin(), list.cend());
}

void RunningAppsService::storeFreshLaunchMarks(const QSet<QString>& marks)
{
    if (!m_deps.runtime)
        return;
    const QString key = QString::fromLatin1(freshLaunchAppIDsKey);
    if (marks.isEmpty()) {
        m_deps.runtime->removeValue(key);
        return;
    }
    QStringList list(marks.cbegin(), marks.cend());
    list.sort();
    m_deps.runtime->set(list, key);
}

void RunningAppsService::markForFreshLaunch(const RunningAppInfo& app)
{
    QSet<QString> marks = freshLaunchMarks();
    marks.insert(app.id);
    storeFreshLaunchMarks(marks);
}

bool RunningAppsService::shouldFreshLaunch(const RunningAppInfo& app)
{
    QSet<QString> marks = freshLaunchMarks();
    if (!marks.remove(app.id))
        return false;
    storeFreshLaunchMarks(marks);
    return true;
}

} // namespace quaymark
