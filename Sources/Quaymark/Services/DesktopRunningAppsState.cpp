#include "Services/DesktopRunningAppsState.hpp"

#include "Platform/WindowServer.hpp"
#include "Platform/Workspace.hpp"

#include <QHash>
#include <QPixmap>

namespace quaymark {

DesktopRunningAppsState::DesktopRunningAppsState(std::shared_ptr<platform::Workspace> workspace,
                                                 std::shared_ptr<platform::WindowServer> windowServer, QObject* parent)
    : RunningAppsState(parent)
    , m_workspace(std::move(workspace))
    , m_windowServer(std::move(windowServer))
{
    m_reloadSoon.setSingleShot(true);
    m_reloadSoon.setInterval(0);
    connect(&m_reloadSoon, &QTimer::timeout, this, &DesktopRunningAppsState::reload);
    auto soon = [this] { m_reloadSoon.start(); };
    if (m_workspace) {
        connect(m_workspace.get(), &platform::Workspace::applicationLaunched, this, soon);
        connect(m_workspace.get(), &platform::Workspace::applicationTerminated, this, soon);
        connect(m_workspace.get(), &platform::Workspace::applicationActivated, this, soon);
    }
    if (m_windowServer)
        connect(m_windowServer.get(), &platform::WindowServer::windowListChanged, this, soon);
    reload();
}

void DesktopRunningAppsState::reload()
{
    if (!m_workspace)
        return;
    QHash<qint32, QList<WindowInfo>> windowsByPid;
    if (m_windowServer) {
        const auto list = m_windowServer->windowList(platform::WindowListOption::ExcludeDesktopElements);
        for (const auto& window : list.value_or(QList<platform::WindowServerWindow>{})) {
            if (window.layer != 0)
                continue;
            windowsByPid[window.ownerPid].append(
                WindowInfo{window.number, window.ownerPid, window.ownerName, std::nullopt, window.title.value_or(QString()),
                           window.bounds});
        }
    }

    QList<RunningAppInfo> apps;
    for (const auto& application : m_workspace->runningApplications()) {
        if (application.activationPolicy != platform::ActivationPolicy::Regular)
            continue;
        RunningAppInfo app;
        app.pid = application.pid;
        app.name = application.name;
        if (application.hasBundleIdentifier())
            app.bundleIdentifier = application.bundleIdentifier;
        if (!application.bundlePath.isEmpty())
            app.bundleURL = QUrl::fromLocalFile(application.bundlePath);
        app.id = makeAppID(app.bundleIdentifier, app.bundleURL, app.pid);
        QImage image = application.icon;
        if (image.isNull() && !application.bundlePath.isEmpty())
            image = m_workspace->icon(application.bundlePath);
        if (!image.isNull())
            app.icon = QIcon(QPixmap::fromImage(image));
        app.isActive = application.isActive;
        app.launchDate = application.launchDate;
        app.windows = windowsByPid.value(application.pid);
        for (auto& window : app.windows)
            window.bundleIdentifier = app.bundleIdentifier;
        apps.append(std::move(app));
    }
    m_apps = std::move(apps);
    Q_EMIT runningAppsChanged();
}

void DesktopRunningAppsState::activateLikeDock(const RunningAppInfo& app)
{
    if (!m_workspace)
        return;
    m_workspace->unhide(app.pid);
    m_workspace->activate(app.pid, platform::ActivationOption::AllWindows);
}

void DesktopRunningAppsState::activate(const WindowInfo& window)
{
    if (m_workspace)
        m_workspace->activate(window.ownerPID, platform::ActivationOption::None);
}

} // namespace quaymark
