#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include <QHash>
#include <QList>

namespace quaymark {

// The running processes of each library application, by its id: those started from its own
// bundle, and the regular ones that carry its bundle identifier from another copy. This program's
// processes are never in it. Built once per refresh; lookups leave out processes ended since.
class ApplicationDrawerRunningIndex {
public:
    ApplicationDrawerRunningIndex() = default;
    ApplicationDrawerRunningIndex(const QList<LaunchpadAppInfo>& apps, const QList<platform::RunningApplication>& runningApplications,
                                  ApplicationDrawerRuntimeEnvironment environment);

    static ApplicationDrawerRunningIndex empty() { return {}; }

    QList<platform::RunningApplication> runningApplications(const LaunchpadAppInfo& app) const;
    // Every key holds a non-empty list.
    const QHash<QString, QList<platform::RunningApplication>>& applicationsByAppID() const { return m_applicationsByAppID; }

private:
    QHash<QString, QList<platform::RunningApplication>> m_applicationsByAppID;
    ApplicationDrawerRuntimeEnvironment m_environment;
};

} // namespace quaymark
