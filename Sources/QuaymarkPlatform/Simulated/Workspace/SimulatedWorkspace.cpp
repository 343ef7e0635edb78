#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <QFileInfo>

namespace quaymark::platform {

namespace {
RunningApplication describe(const SimulatedDesktop& desktop, const SimulatedApplication& app)
{
    RunningApplication info = app.info;
    info.icon = desktop.iconImage(app);
    return info;
}
} // namespace

QList<RunningApplication> SimulatedWorkspace::runningApplications() const
{
    const auto guard = m_desktop.lock();
    const quint64 generation = m_desktop.changeGeneration();
    if (m_described && m_described->first == generation)
        return m_described->second;
    QList<RunningApplication> result;
    for (const auto& app : m_desktop.state().applications) {
        if (app.isRunning)
            result.append(describe(m_desktop, app));
    }
    m_described = std::pair(generation, result);
    return result;
}

std::optional<RunningApplication> SimulatedWorkspace::application(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    if (const auto* app = m_desktop.runningApplication(pid))
        return describe(m_desktop, *app);
    return std::nullopt;
}

std::optional<RunningApplication> SimulatedWorkspace::frontmostApplication() const
{
    const auto guard = m_desktop.lock();
    if (const auto pid = m_desktop.frontmostPid())
        return application(*pid);
    return std::nullopt;
}

bool SimulatedWorkspace::activate(qint32 pid, ActivationOption options)
{
    const auto guard = m_desktop.lock();
    return m_desktop.activate(pid, options);
}

bool SimulatedWorkspace::hide(qint32 pid)
{
    const auto guard = m_desktop.lock();
    return m_desktop.setHidden(pid, true);
}

bool SimulatedWorkspace::unhide(qint32 pid)
{
    const auto guard = m_desktop.lock();
    return m_desktop.setHidden(pid, false);
}

bool SimulatedWorkspace::terminate(qint32 pid)
{
    const auto guard = m_desktop.lock();
    if (!m_desktop.runningApplication(pid))
        return false;
    m_desktop.quit(pid, false);
    return true; // the request was delivered; the application may refuse it
}

bool SimulatedWorkspace::forceTerminate(qint32 pid)
{
    const auto guard = m_desktop.lock();
    return m_desktop.quit(pid, true);
}

std::optional<QString> SimulatedWorkspace::applicationPath(const QString& bundleIdentifier) const
{
    const auto guard = m_desktop.lock();
    if (const auto* app = m_desktop.installedApplication(bundleIdentifier); app && !app->info.bundlePath.isEmpty())
        return app->info.bundlePath;
    return std::nullopt;
}

QCoro::Task<std::expected<RunningApplication, WorkspaceError>>
SimulatedWorkspace::openApplication(QString bundlePath, OpenConfiguration configuration)
{
    const auto guard = m_desktop.lock();
    m_lastOpenConfiguration = configuration;
    const auto* installed = m_desktop.installedApplicationAtPath(bundlePath);
    if (!installed)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound,
                                                 QStringLiteral("The application “%1” can’t be opened.").arg(QFileInfo(bundlePath).fileName())});
    if (installed->isRunning) {
        // A running application reopens: it shows a window again when it has none.
        const qint32 pid = installed->info.pid;
        if (m_desktop.windowsOf(pid).isEmpty()) {
            SimulatedWindow window;
            window.ownerPid = pid;
            window.title = installed->info.name;
            m_desktop.openWindow(window);
        }
        if (configuration.activates)
            m_desktop.activate(pid, ActivationOption::AllWindows);
        co_return *application(pid);
    }
    // Its one window stands for the restored state; a fresh launch has none of it yet.
    const auto pid =
        m_desktop.launch(installed->info.bundleIdentifier, configuration.activates, !configuration.ignoresPersistentState);
    if (!pid)
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::LaunchFailed,
                                                 QStringLiteral("The application “%1” could not be launched.").arg(QFileInfo(bundlePath).fileName())});
    co_return *application(*pid);
}

QCoro::Task<std::expected<void, WorkspaceError>> SimulatedWorkspace::openUrl(QUrl url, QString applicationPath)
{
    if (refusedUrlSchemes.contains(url.scheme(), Qt::CaseInsensitive))
        co_return std::unexpected(WorkspaceError{WorkspaceErrorKind::ApplicationNotFound,
                                                 QStringLiteral("No application opens %1 addresses").arg(url.scheme())});
    QString bundleIdentifier;
    if (!applicationPath.isEmpty()) {
        auto opened = co_await openApplication(applicationPath, OpenConfiguration{});
        if (!opened)
            co_return std::unexpected(opened.error());
        bundleIdentifier = opened->bundleIdentifier;
        openInFrontBrowserWindow(opened->pid, url);
    }
    Q_EMIT m_desktop.urlOpened(url, bundleIdentifier);
    co_return {};
}

void SimulatedWorkspace::openInFrontBrowserWindow(qint32 pid, const QUrl& url)
{
    // A browser opens the page as a new, selected tab of its frontmost ordinary window; until the
    // page loads the tab shows its address.
    const auto guard = m_desktop.lock();
    for (const SimulatedWindow* window : m_desktop.windowsOf(pid)) {
        const SimulatedBrowserWindow* browserWindow = m_desktop.browserWindowFor(window->number);
        if (!browserWindow || browserWindow->mode != QStringLiteral("normal"))
            continue;
        SimulatedTab tab;
        tab.url = url.toString();
        tab.title = tab.url;
        m_desktop.addTab(window->number, std::move(tab), -1, true);
        return;
    }
}

QImage SimulatedWorkspace::icon(const QString& path) const
{
    const auto guard = m_desktop.lock();
    if (const auto* app = m_desktop.installedApplicationAtPath(path))
        return m_desktop.iconImage(*app);
    // A desktop entry stands for the application whose bundle identifier is its file name
    // without ".desktop".
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QStringLiteral(".desktop")) && name.size() > 8)
        if (const auto* app = m_desktop.installedApplication(name.chopped(8)))
            return m_desktop.iconImage(*app);
    SimulatedApplication generic;
    generic.info.bundlePath = path;
    generic.info.name = QFileInfo(path).completeBaseName();
    generic.icon.letter = generic.info.name.left(1).toUpper();
    return m_desktop.iconImage(generic);
}

} // namespace quaymark::platform
