#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerParentProcessOwnerResolver.hpp"
#include "Services/AppLibrary/Runtime/ApplicationProcessLaunchDateResolver.hpp"
#include "Services/Apps/AppTerminationWaiter.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"

#include <QCollator>
#include <QHash>
#include <QFileInfo>

namespace quaymark {

namespace {

std::optional<QUrl> runtimeBundleURL(const platform::RunningApplication& application)
{
    if (application.bundlePath.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(standardizedPath(application.bundlePath));
}

std::optional<QString> runtimeOptionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

bool startsWithAny(const QString& path, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes)
        if (path.startsWith(prefix))
            return true;
    return false;
}

const QStringList& runtimeSystemPrefixes()
{
    static const QStringList prefixes{QStringLiteral("/System/"), QStringLiteral("/usr/"), QStringLiteral("/bin/"),
                                      QStringLiteral("/sbin/"), QStringLiteral("/private/var/"), QStringLiteral("/Library/Apple/")};
    return prefixes;
}

} // namespace

const QStringList& ApplicationDrawerRuntimeService::noiseWords()
{
    static const QStringList words{QStringLiteral(" Helper"), QStringLiteral("Renderer"), QStringLiteral("GPU"),
                                   QStringLiteral("Networking"), QStringLiteral("Web Content"), QStringLiteral("AutoFill"),
                                   QStringLiteral("自动填充"), QStringLiteral("ThemeWidget"), QStringLiteral("QuickLook"),
                                   QStringLiteral("Open and Save Panel"), QStringLiteral("Crashpad")};
    return words;
}

QSet<QString> ApplicationDrawerRuntimeService::libraryBundleIdentifiers(const QList<LaunchpadAppInfo>& apps)
{
    QSet<QString> identifiers;
    for (const LaunchpadAppInfo& app : apps)
        if (app.bundleIdentifier && !app.bundleIdentifier->isEmpty())
            identifiers.insert(*app.bundleIdentifier);
    return identifiers;
}

QSet<QString> ApplicationDrawerRuntimeService::libraryAppPaths(const QList<LaunchpadAppInfo>& apps, const Environment* environment)
{
    QSet<QString> paths;
    for (const LaunchpadAppInfo& app : apps) {
        if (app.appURL.isEmpty())
            continue;
        paths.insert(standardizedPath(app.appURL));
        if (environment)
            if (const std::optional<QString> opened = environment->applicationPath(app))
                paths.insert(*opened);
    }
    return paths;
}

QList<LaunchpadAppInfo> ApplicationDrawerRuntimeService::uniqueNormalApps(const QList<LaunchpadAppInfo>& apps)
{
    QList<LaunchpadAppInfo> unique;
    QSet<QString> seen;
    for (const LaunchpadAppInfo& app : apps) {
        const QString key = application_identity_keys::catalogueID(app.bundleIdentifier, app.appURL);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(app);
    }
    return unique;
}

QList<ApplicationDrawerRuntimeItem> ApplicationDrawerRuntimeService::snapshot(
    const QList<LaunchpadAppInfo>& apps, const QList<LaunchpadAppInfo>& libraryApps,
    const std::optional<ApplicationDrawerRunningIndex>& runningIndex, const QList<platform::RunningApplication>& runningApplications,
    const std::optional<QList<ApplicationDrawerRuntimeItem>>& extraItems, const Environment& environment)
{
    const ApplicationDrawerRunningIndex index = runningIndex ? *runningIndex
                                                             : ApplicationDrawerRunningIndex(libraryApps, runningApplications, environment);
    // The running apps in order, each with its processes, looked up once.
    QList<LaunchpadAppInfo> running;
    QHash<QString, QList<platform::RunningApplication>> processesByID;
    for (const LaunchpadAppInfo& app : apps) {
        if (!index.applicationsByAppID().contains(app.id))
            continue;
        QList<platform::RunningApplication> processes = index.runningApplications(app);
        if (processes.isEmpty())
            continue;
        running.append(app);
        processesByID.insert(app.id, std::move(processes));
    }

    QList<ApplicationDrawerRuntimeItem> items;
    QSet<QString> used;
    for (const LaunchpadAppInfo& app : uniqueNormalApps(running)) {
        if (used.contains(app.id))
            continue;
        const QList<platform::RunningApplication> processes = processesByID.value(app.id);
        bool regular = false;
        for (const platform::RunningApplication& process : processes)
            regular |= process.activationPolicy == platform::ActivationPolicy::Regular;
        used.insert(app.id);
        items.append(ApplicationDrawerRuntimeItem{app, regular ? ApplicationDrawerRuntimeKind::program : ApplicationDrawerRuntimeKind::menuBar,
                                                  processes, std::nullopt, std::nullopt,
                                                  ApplicationProcessLaunchDateResolver::resolve(processes, environment)});
    }
    const QList<ApplicationDrawerRuntimeItem> extras =
        extraItems ? *extraItems
                   : ApplicationDrawerRuntimeService::extraItems(libraryAppPaths(libraryApps, &environment), libraryBundleIdentifiers(libraryApps),
                                                                 runningApplications, environment);
    for (const ApplicationDrawerRuntimeItem& item : extras) {
        if (used.contains(item.app.id))
            continue;
        used.insert(item.app.id);
        items.append(item);
    }
    return items;
}

QList<ApplicationDrawerRuntimeItem> ApplicationDrawerRuntimeService::extraItems(const QList<LaunchpadAppInfo>& libraryApps,
                                                                                const QList<platform::RunningApplication>& runningApplications,
                                                                                const Environment& environment)
{
    return extraItems(libraryAppPaths(libraryApps, &environment), libraryBundleIdentifiers(libraryApps), runningApplications, environment);
}

QList<ApplicationDrawerRuntimeItem> ApplicationDrawerRuntimeService::extraItems(const QSet<QString>& libraryAppPaths,
                                                                                const QSet<QString>& libraryBundleIdentifiers,
                                                                                const QList<platform::RunningApplication>& runningApplications,
                                                                                const Environment& environment)
{
    QList<ApplicationDrawerRuntimeItem> items;
    QSet<QString> produced;
    const auto groups = extraRuntimeApplications(libraryAppPaths, libraryBundleIdentifiers, runningApplications, environment);
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        if (group.value().isEmpty())
            continue;
        auto item = runtimeItem(group.key(), group.value().first(), group.value(), environment);
        if (item && !produced.contains(item->app.id)) {
            produced.insert(item->app.id);
            items.append(std::move(*item));
        }
    }
    return items;
}

QMap<QString, QList<platform::RunningApplication>> ApplicationDrawerRuntimeService::extraRuntimeApplications(
    const QSet<QString>& libraryAppPaths, const QSet<QString>& libraryBundleIdentifiers,
    const QList<platform::RunningApplication>& runningApplications, const Environment& environment)
{
    QMap<QString, QList<platform::RunningApplication>> groups;
    for (const platform::RunningApplication& application : runningApplications) {
        if (!shouldIncludeExtraRuntimeApplication(application, libraryAppPaths, libraryBundleIdentifiers, environment))
            continue;
        groups[application_identity_keys::runtimeKey(RunningAppsService::appID(application))].append(application);
    }
    return groups;
}

bool ApplicationDrawerRuntimeService::shouldIncludeExtraRuntimeApplication(const platform::RunningApplication& application,
                                                                           const QSet<QString>& libraryAppPaths,
                                                                           const QSet<QString>& libraryBundleIdentifiers,
                                                                           const Environment& environment)
{
    const auto url = runtimeBundleURL(application);
    if (!url)
        return false;
    const QString path = url->toLocalFile();
    const bool regular = application.activationPolicy == platform::ActivationPolicy::Regular;
    const bool represented = libraryAppPaths.contains(path)
                          || (regular && !application.bundleIdentifier.isEmpty() && libraryBundleIdentifiers.contains(application.bundleIdentifier));
    if (!ApplicationDrawerOwnerAppPolicy::isApplicationBundlePath(path) || environment.isTerminated(application) || represented)
        return false;
    return regular || (isUserRuntimePath(path, application, environment) && !isNoisyRuntimeApplication(application, path));
}

bool ApplicationDrawerRuntimeService::isUserRuntimePath(const QString& path, const platform::RunningApplication& application,
                                                        const Environment& environment)
{
    if (environment.isOwnProcess(application) || environment.hasOwnBundleIdentifier(application))
        return true;
    // The application folders come first: on Linux several lie below "/usr/".
    if (startsWithAny(path, environment.applicationFolders))
        return true;
    if (startsWithAny(path, runtimeSystemPrefixes()))
        return false;
    return !environment.homePath.isEmpty() && path.startsWith(environment.homePath + QLatin1Char('/'));
}

bool ApplicationDrawerRuntimeService::isNoisyRuntimeApplication(const platform::RunningApplication& application, const QString& path)
{
    const QString text = application.name + QLatin1Char(' ') + application.bundleIdentifier + QLatin1Char(' ') + path;
    for (const QString& word : noiseWords())
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

ApplicationDrawerRuntimeKind ApplicationDrawerRuntimeService::runtimeKind(platform::ActivationPolicy activationPolicy,
                                                                          const QString& bundleIdentifier, const QUrl& bundleURL,
                                                                          std::optional<bool> isNestedHelper,
                                                                          const Environment& environment)
{
    if (environment.isOwnBundleIdentifier(bundleIdentifier))
        return ApplicationDrawerRuntimeKind::menuBar;
    if (activationPolicy == platform::ActivationPolicy::Regular)
        return ApplicationDrawerRuntimeKind::program;
    if (forcedMenuBarBundleIdentifiers.contains(bundleIdentifier))
        return ApplicationDrawerRuntimeKind::menuBar;
    const bool nested = isNestedHelper ? *isNestedHelper : ApplicationDrawerOwnerAppPolicy::containingApplicationURL(bundleURL).has_value();
    if (nested)
        return ApplicationDrawerRuntimeKind::helper;
    const QString path = standardizedPath(bundleURL);
    QStringList menuBarFolders = environment.applicationFolders;
    if (!environment.homePath.isEmpty())
        menuBarFolders.append(environment.homePath + QStringLiteral("/Applications/"));
    return startsWithAny(path, menuBarFolders) ? ApplicationDrawerRuntimeKind::menuBar : ApplicationDrawerRuntimeKind::helper;
}

ApplicationDrawerRuntimeKind ApplicationDrawerRuntimeService::runtimeKind(const platform::RunningApplication& application,
                                                                          const QUrl& bundleURL, bool isNestedHelper,
                                                                          const Environment& environment)
{
    if (environment.isOwnProcess(application))
        return ApplicationDrawerRuntimeKind::menuBar;
    return runtimeKind(application.activationPolicy, application.bundleIdentifier, bundleURL, isNestedHelper, environment);
}

std::optional<ApplicationDrawerRuntimeItem> ApplicationDrawerRuntimeService::runtimeItem(const QString& id,
                                                                                         const platform::RunningApplication& representative,
                                                                                         const QList<platform::RunningApplication>& applications,
                                                                                         const Environment& environment)
{
    const auto itemURL = runtimeBundleURL(representative);
    if (!itemURL)
        return std::nullopt;
    const auto container = ApplicationDrawerOwnerAppPolicy::containingApplicationURL(*itemURL);
    const ApplicationDrawerRuntimeKind kind = runtimeKind(representative, *itemURL, container.has_value(), environment);
    std::optional<QUrl> owner = container;
    if (kind == ApplicationDrawerRuntimeKind::helper) {
        owner = ApplicationDrawerOwnerAppPolicy::ownerApplicationURL(
            *itemURL, ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(representative, environment),
            [&environment](const QString& bundleIdentifier) { return environment.registeredApplications(bundleIdentifier); });
    }
    const std::optional<QString> ownerName = owner ? std::optional(displayName(*owner, environment)) : std::nullopt;

    QString name = representative.name.trimmed();
    if (name.isEmpty())
        name = displayName(*itemURL, environment);
    name = ApplicationDrawerOwnerAppPolicy::withoutBundleExtension(name);
    if (kind == ApplicationDrawerRuntimeKind::helper && ownerName
        && representative.bundleIdentifier == ApplicationDrawerOwnerAppPolicy::updaterHelperBundleIdentifier)
        name = QuaymarkL10n::format(QStringLiteral("application.updateHelper"), QStringLiteral("%@ Update Helper"), *ownerName);

    LaunchpadAppInfo app;
    app.id = id;
    app.name = name;
    app.bundleIdentifier = runtimeOptionalText(representative.bundleIdentifier);
    app.appURL = *itemURL;
    app.category = environment.fallbackCategory;
    app.icon = representative.icon.isNull() ? environment.fileIcon(itemURL->toLocalFile()) : representative.icon;
    return ApplicationDrawerRuntimeItem{std::move(app), kind, applications, owner, ownerName,
                                        ApplicationProcessLaunchDateResolver::resolve(applications, environment)};
}

QString ApplicationDrawerRuntimeService::displayName(const QUrl& bundleURL, const Environment& environment)
{
    const QString path = standardizedPath(bundleURL);
    const QString shown = (environment.displayNameAtPath ? environment.displayNameAtPath(path) : QFileInfo(path).fileName()).trimmed();
    if (!shown.isEmpty())
        return ApplicationDrawerOwnerAppPolicy::withoutBundleExtension(shown);
    return QFileInfo(path).completeBaseName();
}

bool ApplicationDrawerRuntimeService::sortByRunningTimeThenName(const ApplicationDrawerRuntimeItem& a, const ApplicationDrawerRuntimeItem& b)
{
    if (a.launchDate && b.launchDate && *a.launchDate != *b.launchDate)
        return *a.launchDate > *b.launchDate;
    if (a.launchDate.has_value() != b.launchDate.has_value())
        return a.launchDate.has_value();
    // The Finder drawer's comparison of names: numeric, letter case ignored, in the interface locale.
    thread_local const QCollator collator = FinderDrawerItemOrder::makeCollator();
    return collator.compare(a.app.name, b.app.name) < 0;
}

bool ApplicationDrawerRuntimeService::isQuaymark(const ApplicationDrawerRuntimeItem& item, const Environment& environment)
{
    for (const platform::RunningApplication& application : item.runningApplications)
        if (environment.isOwnProcess(application))
            return true;
    return false;
}

QSet<QString> ApplicationDrawerRuntimeService::appIDs(const ApplicationDrawerRuntimeItem& item)
{
    QSet<QString> ids;
    for (const platform::RunningApplication& application : item.runningApplications)
        ids.unite(AppTerminationWaiter::matchingIDs(
            runtimeOptionalText(application.bundleIdentifier),
            application.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(application.bundlePath)), application.pid));
    return ids;
}

} // namespace quaymark
