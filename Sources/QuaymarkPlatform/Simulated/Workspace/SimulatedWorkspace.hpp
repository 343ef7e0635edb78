#pragma once

#include "Platform/Workspace/Workspace.hpp"

#include <QStringList>

namespace quaymark::platform {

class SimulatedDesktop;

class SimulatedWorkspace final : public Workspace {
    Q_OBJECT
public:
    explicit SimulatedWorkspace(SimulatedDesktop& desktop) : m_desktop(desktop) {}
    SimulatedDesktop& desktop() const { return m_desktop; }

    QList<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> application(qint32 pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    bool activate(qint32 pid, ActivationOption options) override;
    bool hide(qint32 pid) override;
    bool unhide(qint32 pid) override;
    bool terminate(qint32 pid) override;
    bool forceTerminate(qint32 pid) override;
    std::optional<QString> applicationPath(const QString& bundleIdentifier) const override;
    QCoro::Task<std::expected<RunningApplication, WorkspaceError>>
    openApplication(QString bundlePath, OpenConfiguration configuration) override;
    QCoro::Task<std::expected<void, WorkspaceError>> openUrl(QUrl url, QString applicationPath) override;
    QImage icon(const QString& path) const override;

    // Addresses of these schemes open nothing, as where no application handles them (tests).
    QStringList refusedUrlSchemes;

    // What openApplication was last asked, for tests of launch options.
    const std::optional<OpenConfiguration>& lastOpenConfiguration() const { return m_lastOpenConfiguration; }

private:
    void openInFrontBrowserWindow(qint32 pid, const QUrl& url);

    SimulatedDesktop& m_desktop;
    std::optional<OpenConfiguration> m_lastOpenConfiguration;
    // The list described at a change generation of the desktop, handed out again while it holds.
    mutable std::optional<std::pair<quint64, QList<RunningApplication>>> m_described;
};

} // namespace quaymark::platform
