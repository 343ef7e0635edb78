#pragma once

#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// What runs now, as the drawer lists it: the library's running applications, then the running
// programs outside the library (extra items), each classified, named, owned and dated. Stateless.
class ApplicationDrawerRuntimeService {
public:
    using Environment = ApplicationDrawerRuntimeEnvironment;

    // Two third-party tools that have no Dock presence yet are menu-bar applications.
    static inline const QStringList forcedMenuBarBundleIdentifiers{QStringLiteral("com.stairways.keyboardmaestro.engine"),
                                                                   QStringLiteral("com.tencent.LemonMonitor")};
    // Words that mark a background process as noise, tested in this order.
    static const QStringList& noiseWords();

    ApplicationDrawerRuntimeService() = delete;

    static QList<ApplicationDrawerRuntimeItem> snapshot(const QList<LaunchpadAppInfo>& apps, const QList<LaunchpadAppInfo>& libraryApps,
                                                        const std::optional<ApplicationDrawerRunningIndex>& runningIndex,
                                                        const QList<platform::RunningApplication>& runningApplications,
                                                        const std::optional<QList<ApplicationDrawerRuntimeItem>>& extraItems,
                                                        const Environment& environment);
    static QList<ApplicationDrawerRuntimeItem> extraItems(const QList<LaunchpadAppInfo>& libraryApps,
                                                          const QList<platform::RunningApplication>& runningApplications,
                                                          const Environment& environment);
    static std::optional<ApplicationDrawerRuntimeItem> runtimeItem(const QString& id, const platform::RunningApplication& representative,
                                                                   const QList<platform::RunningApplication>& applications,
                                                                   const Environment& environment);

    static ApplicationDrawerRuntimeKind runtimeKind(platform::ActivationPolicy activationPolicy, const QString& bundleIdentifier,
                                                    const QUrl& bundleURL, std::optional<bool> isNestedHelper,
                                                    const Environment& environment);
    static ApplicationDrawerRuntimeKind runtimeKind(const platform::RunningApplication& application, const QUrl& bundleURL,
                                                    bool isNestedHelper, const Environment& environment);

    static bool shouldIncludeExtraRuntimeApplication(const platform::RunningApplication& application, const QSet<QString>& libraryAppPaths,
                                                     const QSet<QString>& libraryBundleIdentifiers, const Environment& environment);
    // Keyed "runtime:" + the app ID, in key order.
    static QMap<QString, QList<platform::RunningApplication>>
    extraRuntimeApplications(const QSet<QString>& libraryAppPaths, const QSet<QString>& libraryBundleIdentifiers,
                             const QList<platform::RunningApplication>& runningApplications, const Environment& environment);
    static bool isUserRuntimePath(const QString& path, const platform::RunningApplication& application, const Environment& environment);
    static bool isNoisyRuntimeApplication(const platform::RunningApplication& application, const QString& path);
    static QList<LaunchpadAppInfo> uniqueNormalApps(const QList<LaunchpadAppInfo>& apps);

    static QString displayName(const QUrl& bundleURL, const Environment& environment);
    static bool sortByRunningTimeThenName(const ApplicationDrawerRuntimeItem& a, const ApplicationDrawerRuntimeItem& b);

    // One of its processes is this program.
    static bool isQuaymark(const ApplicationDrawerRuntimeItem& item, const Environment& environment);
    // The identity keys of all its processes.
    static QSet<QString> appIDs(const ApplicationDrawerRuntimeItem& item);

private:
    static QList<ApplicationDrawerRuntimeItem> extraItems(const QSet<QString>& libraryAppPaths, const QSet<QString>& libraryBundleIdentifiers,
                                                          const QList<platform::RunningApplication>& runningApplications,
                                                          const Environment& environment);
    static QSet<QString> libraryBundleIdentifiers(const QList<LaunchpadAppInfo>& apps);
    // The library's standardised paths, with the paths the workspace opens them at (environment given).
    static QSet<QString> libraryAppPaths(const QList<LaunchpadAppInfo>& apps, const Environment* environment = nullptr);
};

} // namespace quaymark
