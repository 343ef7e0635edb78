#include "Services/RunningAppsService.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace.hpp"
#include "Services/AccessibilityService.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QPointer>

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

QString bundlePathOf(const RunningAppInfo& app)
{
    return app.bundleURL ? standardizedPath(*app.bundleURL) : QString();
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
    // The workspace starts it without its saved windows (and without the state it would restore).
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    configuration.ignoresPersistentState = true;
    configuration.arguments = {QStringLiteral("-ApplePersistenceIgnoreState"), QStringLiteral("YES")};
    openAndForget(m_deps.workspace, bundlePath, std::move(configuration));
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
