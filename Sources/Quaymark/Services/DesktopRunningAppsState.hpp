#pragma once

#include "Views/RunningAppsState.hpp"

#include <QTimer>

#include <memory>

namespace quaymark {
namespace platform {
class Workspace;
class WindowServer;
} // namespace platform

// The running applications of the platform's workspace with their ordinary windows from the
// window server, re-read (once per event-loop turn) on every launch, quit and window change.
// Regular applications only: those with a Dock icon.
class DesktopRunningAppsState : public RunningAppsState {
    Q_OBJECT
public:
    DesktopRunningAppsState(std::shared_ptr<platform::Workspace> workspace,
                            std::shared_ptr<platform::WindowServer> windowServer, QObject* parent = nullptr);

    QList<RunningAppInfo> runningApps() const override { return m_apps; }
    QList<MountedVolumeInfo> mountedVolumes() const override { return {}; }
    void activateLikeDock(const RunningAppInfo& app) override;
    void activate(const WindowInfo& window) override;

    // Reads the workspace now (normally done after each change).
    void reload();

private:
    std::shared_ptr<platform::Workspace> m_workspace;
    std::shared_ptr<platform::WindowServer> m_windowServer;
    QList<RunningAppInfo> m_apps;
    QTimer m_reloadSoon;
};

} // namespace quaymark
