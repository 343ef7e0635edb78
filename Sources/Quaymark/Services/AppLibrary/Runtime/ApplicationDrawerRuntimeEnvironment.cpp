#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include "Models/StandardizedPath.hpp"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace quaymark {

bool ApplicationDrawerRuntimeEnvironment::isOwnBundleIdentifier(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.isEmpty())
        return !ownBundleIdentifier || ownBundleIdentifier->isEmpty();
    return ownBundleIdentifier && *ownBundleIdentifier == bundleIdentifier;
}

bool ApplicationDrawerRuntimeEnvironment::hasOwnBundleIdentifier(const platform::RunningApplication& application) const
{
    return isOwnBundleIdentifier(application.bundleIdentifier);
}

std::optional<platform::RunningApplication> ApplicationDrawerRuntimeEnvironment::runningApplication(qint32 pid) const
{
    if (!workspace || pid <= 0)
        return std::nullopt;
    return workspace->application(pid);
}

bool ApplicationDrawerRuntimeEnvironment::isTerminated(const platform::RunningApplication& application) const
{
    if (!workspace)
        return false;
    const auto now = workspace->application(application.pid);
    return !now || now->bundleIdentifier != application.bundleIdentifier || now->bundlePath != application.bundlePath;
}

QList<QUrl> ApplicationDrawerRuntimeEnvironment::registeredApplications(const QString& bundleIdentifier) const
{
    if (!workspace || bundleIdentifier.isEmpty())
        return {};
    if (const auto path = workspace->applicationPath(bundleIdentifier))
        return {QUrl::fromLocalFile(*path)};
    return {};
}

QImage ApplicationDrawerRuntimeEnvironment::fileIcon(const QString& path) const
{
    return workspace ? workspace->icon(path) : QImage();
}

std::optional<platform::ProcessRecord> ApplicationDrawerRuntimeEnvironment::processRecord(qint32 pid) const
{
    if (!processRecords || pid <= 0)
        return std::nullopt;
    return processRecords->record(pid);
}

QStringList ApplicationDrawerRuntimeEnvironment::defaultApplicationFolders()
{
    QStringList folders{QStringLiteral("/Applications/"), QStringLiteral("/Library/Input Methods/")};
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString withSlash = QDir::cleanPath(folder) + QLatin1Char('/');
        if (!folders.contains(withSlash))
            folders.append(withSlash);
    }
    return folders;
}

std::optional<QString> ApplicationDrawerRuntimeEnvironment::applicationPath(const LaunchpadAppInfo& app) const
{
    if (!workspace || !app.bundleIdentifier || app.bundleIdentifier->isEmpty())
        return std::nullopt;
    const std::optional<QString> path = workspace->applicationPath(*app.bundleIdentifier);
    return path && !path->isEmpty() ? std::optional(standardizedPath(*path)) : std::nullopt;
}

ApplicationDrawerRuntimeEnvironment ApplicationDrawerRuntimeEnvironment::current(const platform::Workspace* workspace,
                                                                                 const platform::ProcessRecords* processRecords,
                                                                                 std::optional<QString> ownBundleIdentifier)
{
    ApplicationDrawerRuntimeEnvironment environment;
    environment.ownPid = qint32(::getpid());
    environment.ownBundleIdentifier = std::move(ownBundleIdentifier);
    environment.homePath = QDir::cleanPath(QDir::homePath());
    environment.applicationFolders = defaultApplicationFolders();
    environment.workspace = workspace;
    environment.processRecords = processRecords;
    return environment;
}

} // namespace quaymark
