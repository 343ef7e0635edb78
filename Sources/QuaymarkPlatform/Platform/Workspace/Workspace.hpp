#pragma once

#include "Platform/Workspace/RunningApplication.hpp"

#include <QList>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace quaymark::platform {

// The running applications and the actions on them. Notifications arrive on the main thread.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // Every running application, in the workspace's order.
    virtual QList<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> application(qint32 pid) const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // Each answers whether the request was accepted (false: no such process).
    virtual bool activate(qint32 pid, ActivationOption options = ActivationOption::AllWindows) = 0;
    virtual bool hide(qint32 pid) = 0;
    virtual bool unhide(qint32 pid) = 0;
    virtual bool terminate(qint32 pid) = 0;
    virtual bool forceTerminate(qint32 pid) = 0;

    // The installed application's bundle path for a bundle identifier.
    virtual std::optional<QString> applicationPath(const QString& bundleIdentifier) const = 0;
    // Launches the application at bundlePath, or reopens it when it runs already.
    virtual QCoro::Task<std::expected<RunningApplication, WorkspaceError>>
    openApplication(QString bundlePath, OpenConfiguration configuration) = 0;
    // Opens a URL, with the application at applicationPath when given, else the default one.
    virtual QCoro::Task<std::expected<void, WorkspaceError>> openUrl(QUrl url, QString applicationPath = {}) = 0;

    // The icon the workspace shows for a file or bundle; a generic icon when it has none.
    virtual QImage icon(const QString& path) const = 0;

Q_SIGNALS:
    void applicationLaunched(const quaymark::platform::RunningApplication& application);
    void applicationTerminated(const quaymark::platform::RunningApplication& application);
    void applicationActivated(const quaymark::platform::RunningApplication& application);
    void applicationDeactivated(const quaymark::platform::RunningApplication& application);
    void applicationHidden(const quaymark::platform::RunningApplication& application);
    void applicationUnhidden(const quaymark::platform::RunningApplication& application);
};

} // namespace quaymark::platform

Q_DECLARE_METATYPE(quaymark::platform::RunningApplication)
