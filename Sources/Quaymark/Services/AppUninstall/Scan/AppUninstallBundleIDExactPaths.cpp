#include "Services/AppUninstall/Scan/AppUninstallBundleIDExactPaths.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <array>

namespace quaymark {

namespace {

struct ExactLocationRow {
    const char* prefix;
    const char* suffix;
};

// Below the home, in probing order.
constexpr std::array<ExactLocationRow, 19> exactUserRows{{
    {"/Library/Application Support/", ""},
    {"/Library/Caches/", ""},
    {"/Library/Logs/", ""},
    {"/Library/Preferences/", ".plist"},
    {"/Library/Preferences/", ""},
    {"/Library/Saved Application State/", ".savedState"},
    {"/Library/Containers/", ""},
    {"/Library/Group Containers/", ""},
    {"/Library/WebKit/", ""},
    {"/Library/WebKit/com.apple.WebKit.WebContent/", ""},
    {"/Library/HTTPStorages/", ""},
    {"/Library/HTTPStorages/", ".binarycookies"},
    {"/Library/Cookies/", ".binarycookies"},
    {"/Library/Application Scripts/", ""},
    {"/Library/Input Methods/", ".app"},
    {"/Library/Autosave Information/", ""},
    {"/Library/SyncedPreferences/", ".plist"},
    {"/Library/Caches/com.apple.nsurlsessiond/Downloads/", ""},
    {"/Library/Application Support/FileProvider/", ""},
}};

// Below the system root, in probing order.
constexpr std::array<ExactLocationRow, 10> exactSystemRows{{
    {"/Library/Application Support/", ""},
    {"/Library/Caches/", ""},
    {"/Library/Preferences/", ".plist"},
    {"/Library/LaunchAgents/", ".plist"},
    {"/Library/LaunchDaemons/", ".plist"},
    {"/Library/Receipts/", ".bom"},
    {"/Library/Receipts/", ".plist"},
    {"/private/var/db/receipts/", ".bom"},
    {"/private/var/db/receipts/", ".plist"},
    {"/Users/Shared/", ""},
}};

void addExisting(AppUninstallCollector& collector, const QStringList& locations, const QString& reason)
{
    for (const QString& location : locations) {
        if (AppUninstallScanner::exists(location))
            collector.add(location, AppUninstallRisk::certain, reason);
    }
}

} // namespace

QStringList AppUninstallBundleIDExactPaths::userLocations(const AppUninstallRoots& roots, const QString& bundleID, const QString& cacheFolder)
{
    QStringList locations;
    for (const ExactLocationRow& row : exactUserRows)
        locations.append(roots.inHome(QLatin1String(row.prefix) + bundleID + QLatin1String(row.suffix)));
    if (!cacheFolder.isEmpty())
        locations.append(standardizedPath(cacheFolder + QLatin1Char('/') + bundleID));
    return locations;
}

QStringList AppUninstallBundleIDExactPaths::systemLocations(const AppUninstallRoots& roots, const QString& bundleID)
{
    QStringList locations;
    for (const ExactLocationRow& row : exactSystemRows)
        locations.append(roots.inSystem(QLatin1String(row.prefix) + bundleID + QLatin1String(row.suffix)));
    return locations;
}

QStringList AppUninstallBundleIDExactPaths::iCloudContainerPaths(const AppUninstallRoots& roots, const QString& containerID)
{
    QString tilded = containerID;
    tilded.replace(QLatin1Char('.'), QLatin1Char('~'));
    const QString sessions = QStringLiteral("/Library/Application Support/CloudDocs/session/containers/") + containerID;
    return {roots.inHome(QStringLiteral("/Library/Mobile Documents/") + tilded), roots.inHome(sessions),
            roots.inHome(sessions + QStringLiteral(".plist"))};
}

QString AppUninstallBundleIDExactPaths::userCacheFolder(const AppUninstallRoots& roots)
{
    return roots.cacheHome;
}

void AppUninstallBundleIDExactPaths::scan(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const AppUninstallRoots& roots = scanner.roots();
    const QString cacheFolder = userCacheFolder(roots);
    for (const QString& bundleID : collector.validBundleIDs()) {
        if (scanner.isCancelled())
            return;
        const QString reason = AppUninstallScanner::reason(QStringLiteral("uninstall.reason.bundleIDExact"),
                                                           QStringLiteral("Exact bundle ID match: %@"), bundleID);
        addExisting(collector, userLocations(roots, bundleID, cacheFolder), reason);
        addExisting(collector, systemLocations(roots, bundleID), reason);
    }
    for (const QString& containerID : collector.iCloudContainerIDs()) {
        const QString reason = AppUninstallScanner::reason(QStringLiteral("uninstall.reason.iCloudContainer"),
                                                           QStringLiteral("iCloud container match: %@"), containerID);
        addExisting(collector, iCloudContainerPaths(roots, containerID), reason);
    }
}

} // namespace quaymark
