#pragma once

#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"
#include "Simulated/Workspace/SimulatedProcessRecords.hpp"

#include <QHash>
#include <QSet>

// A workspace whose processes a test lists and ends, with a process table beside it.
namespace runtime_fakes {

using namespace quaymark;
using platform::ActivationPolicy;
using platform::RunningApplication;

inline RunningApplication process(qint32 pid, const QString& bundleIdentifier, const QString& bundlePath,
                                  ActivationPolicy policy = ActivationPolicy::Regular, const QString& name = {})
{
    RunningApplication application;
    application.pid = pid;
    application.bundleIdentifier = bundleIdentifier;
    application.bundlePath = bundlePath;
    application.activationPolicy = policy;
    application.name = name;
    return application;
}

// A catalogue entry with its catalogue id.
inline LaunchpadAppInfo libraryApp(const QString& name, const QString& path, const std::optional<QString>& bundleIdentifier)
{
    LaunchpadAppInfo app;
    app.name = name;
    app.appURL = QUrl::fromLocalFile(path);
    app.bundleIdentifier = bundleIdentifier;
    app.id = application_identity_keys::catalogueID(bundleIdentifier, app.appURL);
    return app;
}

class FakeRuntimeWorkspace final : public platform::Workspace {
public:
    QList<RunningApplication> applications;
    QSet<qint32> quitsWhenAsked;      // terminate() ends these at once
    QSet<qint32> survivesForceQuit;   // forceTerminate() leaves these running
    QList<qint32> terminated;         // pids asked to quit, in order
    QList<qint32> forceTerminated;
    QStringList opened;
    QList<bool> openActivates; // each open's configuration
    bool openFails = false;
    QHash<QString, QString> installed; // bundle identifier → path
    mutable int listings = 0;

    QList<RunningApplication> runningApplications() const override
    {
        ++listings;
        return applications;
    }
    std::optional<RunningApplication> application(qint32 pid) const override
    {
        for (const RunningApplication& application : applications)
            if (application.pid == pid)
                return application;
        return std::nullopt;
    }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    bool activate(qint32, platform::ActivationOption) override { return true; }
    bool hide(qint32) override { return true; }
    bool unhide(qint32) override { return true; }
    bool terminate(qint32 pid) override
    {
        terminated.append(pid);
        if (quitsWhenAsked.contains(pid))
            end(pid);
        return true;
    }
    bool forceTerminate(qint32 pid) override
    {
        forceTerminated.append(pid);
        if (!survivesForceQuit.contains(pid))
            end(pid);
        return true;
    }
    std::optional<QString> applicationPath(const QString& bundleIdentifier) const override
    {
        if (installed.contains(bundleIdentifier))
            return installed.value(bundleIdentifier);
        return std::nullopt;
    }
    QCoro::Task<std::expected<RunningApplication, platform::WorkspaceError>>
    openApplication(QString bundlePath, platform::OpenConfiguration configuration) override
    {
        opened.append(bundlePath);
        openActivates.append(configuration.activates);
        if (openFails)
            co_return std::unexpected(platform::WorkspaceError{platform::WorkspaceErrorKind::LaunchFailed, bundlePath});
        co_return process(9999, {}, bundlePath);
    }
    QCoro::Task<std::expected<void, platform::WorkspaceError>> openUrl(QUrl, QString) override { co_return std::expected<void, platform::WorkspaceError>{}; }
    QImage icon(const QString&) const override { return {}; }

    // The process leaves the list; `announce` sends the workspace's notification.
    void end(qint32 pid, bool announce = true)
    {
        for (qsizetype i = 0; i < applications.size(); ++i) {
            if (applications[i].pid != pid)
                continue;
            const RunningApplication gone = applications.takeAt(i);
            if (announce)
                Q_EMIT applicationTerminated(gone);
            return;
        }
    }
};

// This program runs as pid 1000 with the bundle identifier "org.quaymark.Quaymark", for the user
// home "/home/ada".
inline ApplicationDrawerRuntimeEnvironment environment(const FakeRuntimeWorkspace& workspace,
                                                       const platform::SimulatedProcessRecords& records)
{
    ApplicationDrawerRuntimeEnvironment environment;
    environment.ownPid = 1000;
    environment.ownBundleIdentifier = QStringLiteral("org.quaymark.Quaymark");
    environment.homePath = QStringLiteral("/home/ada");
    environment.applicationFolders = {QStringLiteral("/Applications/"), QStringLiteral("/Library/Input Methods/"),
                                      QStringLiteral("/home/ada/.local/share/applications/"),
                                      QStringLiteral("/usr/share/applications/")};
    environment.workspace = &workspace;
    environment.processRecords = &records;
    return environment;
}

} // namespace runtime_fakes
