#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"

#include "Models/StandardizedPath.hpp"

#include <QSet>

namespace quaymark {

ApplicationDrawerRunningIndex::ApplicationDrawerRunningIndex(const QList<LaunchpadAppInfo>& apps,
                                                             const QList<platform::RunningApplication>& runningApplications,
                                                             ApplicationDrawerRuntimeEnvironment environment)
    : m_environment(std::move(environment))
{
    QHash<QString, QList<platform::RunningApplication>> byPath;
    QHash<QString, QList<platform::RunningApplication>> byBundleIdentifier;
    for (const platform::RunningApplication& application : runningApplications) {
        if (m_environment.isOwnProcess(application) || m_environment.hasOwnBundleIdentifier(application)
            || m_environment.isTerminated(application))
            continue;
        if (!application.bundlePath.isEmpty())
            byPath[standardizedPath(application.bundlePath)].append(application);
        if (application.activationPolicy == platform::ActivationPolicy::Regular && !application.bundleIdentifier.isEmpty())
            byBundleIdentifier[application.bundleIdentifier].append(application);
    }
    for (const LaunchpadAppInfo& app : apps) {
        QList<platform::RunningApplication> processes;
        if (!app.appURL.isEmpty())
            processes = byPath.value(standardizedPath(app.appURL));
        // The path the workspace opens the application at is its bundle path too (the demo
        // desktop's bundles beside their entries); on X11 it is the entry's.
        if (const std::optional<QString> opened = m_environment.applicationPath(app); opened && !app.appURL.isEmpty()
            && *opened != standardizedPath(app.appURL))
            processes.append(byPath.value(*opened));
        if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty()) {
            QSet<qint32> known;
            for (const platform::RunningApplication& process : std::as_const(processes))
                known.insert(process.pid);
            for (const platform::RunningApplication& process : byBundleIdentifier.value(*app.bundleIdentifier))
                if (!known.contains(process.pid))
                    processes.append(process);
        }
        if (!processes.isEmpty())
            m_applicationsByAppID.insert(app.id, std::move(processes));
    }
}

QList<platform::RunningApplication> ApplicationDrawerRunningIndex::runningApplications(const LaunchpadAppInfo& app) const
{
    QList<platform::RunningApplication> live;
    for (const platform::RunningApplication& application : m_applicationsByAppID.value(app.id))
        if (!m_environment.isTerminated(application))
            live.append(application);
    return live;
}

} // namespace quaymark
