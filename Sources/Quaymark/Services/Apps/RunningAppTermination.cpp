#include "Services/Apps/RunningAppsService.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/AppTerminationWaiter.hpp"
#include "Services/Apps/SavedApplicationStateFolders.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace quaymark {

namespace {

// Once the application has ended (within the time-out), it is opened again with the arguments;
// otherwise nothing more happens. Holds nothing of the service.
QCoro::Task<void> reopenWhenStopped(std::shared_ptr<platform::Workspace> workspace, Scheduler& scheduler,
                                    QSet<QString> keys, QString bundlePath, QStringList arguments)
{
    const bool stopped = co_await AppTerminationWaiter::waitUntilStopped(workspace, scheduler, std::move(keys),
                                                                         RunningAppsService::relaunchTimeout);
    if (!stopped) {
        QuaymarkDiagnostics::debug(QStringLiteral("Relaunch abandoned: the application did not quit in time"));
        co_return;
    }
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    configuration.arguments = std::move(arguments);
    (void)co_await workspace->openApplication(std::move(bundlePath), std::move(configuration));
}

// Finder's own script closes its windows; when it cannot run, fails or runs past its time-out, the
// known windows are closed one by one. The script never blocks the main thread.
QCoro::Task<void> closeFinderWindows(std::shared_ptr<platform::ScriptRunner> runner,
                                     std::function<void()> fallback)
{
    bool closed = false;
    if (runner) {
        platform::ScriptRequest request;
        request.targetBundleIdentifier = QLatin1String(RunningAppsService::finderBundleIdentifier);
        request.language = platform::ScriptLanguage::AppleScript;
        request.source = RunningAppsService::closeFinderWindowsScript;
        request.operation = platform::ScriptOperation::finderCloseEveryWindow;
        request.timeout = RunningAppsService::finderScriptTimeout;
        const platform::ScriptResult result = co_await runner->run(std::move(request));
        closed = result.has_value();
        if (!result)
            QuaymarkDiagnostics::debug(QStringLiteral("Closing Finder windows by script failed: %1").arg(result.error().message));
    }
    if (!closed)
        fallback();
}

QString bundlePathOf(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

QString RunningAppsService::savedStateDirectory()
{
    return QuaymarkFolders::fromEnvironment().bases().dataHome + QStringLiteral("/Saved Application State");
}

QString RunningAppsService::savedApplicationStateRoot() const
{
    return m_deps.savedApplicationStateDirectory.isEmpty() ? savedStateDirectory() : m_deps.savedApplicationStateDirectory;
}

qint64 RunningAppsService::ownPID() const
{
    return m_deps.ownPID != 0 ? m_deps.ownPID : QCoreApplication::applicationPid();
}

bool RunningAppsService::isQuaymarkProcess(const RunningAppInfo& app) const
{
    return app.pid == ownPID() || app.bundleIdentifier == m_deps.ownBundleIdentifier;
}

void RunningAppsService::terminateProcesses(const RunningAppInfo& app, bool force)
{
    platform::Workspace& workspace = *m_deps.workspace;
    const auto end = [&](qint32 pid) { return force ? workspace.forceTerminate(pid) : workspace.terminate(pid); };
    const QList<platform::RunningApplication> processes = matchingRunningApplications(app);
    if (processes.isEmpty()) {
        if (workspace.application(app.pid))
            end(app.pid);
        return;
    }
    for (const auto& process : processes) {
        if (process.pid != ownPID())
            end(process.pid);
    }
}

void RunningAppsService::quit(const RunningAppInfo& app)
{
    if (!app.isRunning || isQuaymarkProcess(app))
        return;
    if (app.bundleIdentifier == QLatin1String(finderBundleIdentifier)) {
        closeAllFinderWindows(app);
        return;
    }
    terminateProcesses(app, false);
}

void RunningAppsService::forceQuit(const RunningAppInfo& app)
{
    if (!app.isRunning || isQuaymarkProcess(app))
        return;
    if (app.bundleIdentifier == QLatin1String(finderBundleIdentifier)) {
        closeAllFinderWindows(app);
        return;
    }
    markForFreshLaunch(app);
    clearSavedApplicationState(app);
    terminateProcesses(app, true);
}

void RunningAppsService::relaunch(const RunningAppInfo& app, const QStringList& arguments)
{
    if (!app.bundleURL)
        return;
    if (!app.isRunning) {
        // A stopped application opens as any launch does; the arguments are not passed.
        launch(app);
        return;
    }
    QSet<QString> keys = AppTerminationWaiter::matchingIDs(app.bundleIdentifier, app.bundleURL, app.pid);
    quit(app);
    if (!m_deps.scheduler)
        return;
    reopenWhenStopped(m_deps.workspace, *m_deps.scheduler, std::move(keys), bundlePathOf(*app.bundleURL), arguments);
}

void RunningAppsService::closeAllFinderWindows(const RunningAppInfo& app)
{
    if (m_deps.workspace->application(app.pid))
        m_deps.workspace->activate(app.pid, frontmostActivationOptions);
    // The fallback holds the accessibility service, not this one.
    std::weak_ptr<AccessibilityService> accessibility = m_deps.accessibility;
    closeFinderWindows(m_deps.scriptRunner, [accessibility, windows = app.windows] {
        if (const auto service = accessibility.lock())
            closeKnownFinderWindows(*service, windows);
    });
}

void RunningAppsService::closeKnownFinderWindows(AccessibilityService& accessibility, const QList<WindowInfo>& windows)
{
    for (const WindowInfo& window : windows)
        accessibility.close(window);
}

QStringList RunningAppsService::savedApplicationStateURLs(const RunningAppInfo& app) const
{
    // Only a checked identifier names a folder: nothing read from the bundle can reach a path
    // outside the saved-state folder.
    if (!m_deps.clearsSavedApplicationState || !app.bundleIdentifier
        || !SavedApplicationStateFolders::isCheckedBundleIdentifier(*app.bundleIdentifier))
        return {};
    const QString root = savedApplicationStateRoot();
    if (root.isEmpty())
        return {};
    QStringList folders;
    const auto suffix = QLatin1String(SavedApplicationStateFolders::folderSuffix);
    if (const auto byIdentifier = SavedApplicationStateFolders::folder(root, *app.bundleIdentifier + suffix))
        folders << *byIdentifier;
    // The second folder is named after the bundle's file name without its extension.
    if (app.bundleURL) {
        QString bundlePath = bundlePathOf(*app.bundleURL);
        while (bundlePath.size() > 1 && bundlePath.endsWith(QLatin1Char('/')))
            bundlePath.chop(1);
        const QString baseName = QFileInfo(bundlePath).completeBaseName();
        if (!baseName.isEmpty()) {
            const auto byBundleName = SavedApplicationStateFolders::folder(root, baseName + suffix);
            if (byBundleName && !folders.contains(*byBundleName))
                folders << *byBundleName;
        }
    }
    return folders;
}

void RunningAppsService::clearSavedApplicationState(const RunningAppInfo& app)
{
    const QString root = savedApplicationStateRoot();
    for (const QString& folder : savedApplicationStateURLs(app))
        SavedApplicationStateFolders::discard(root, folder);
}

} // namespace quaymark
