#include "Services/AppUninstall/Scan/AppUninstallDesktopEntryLocations.hpp"

#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

namespace quaymark {

QStringList AppUninstallDesktopEntryLocations::locations(const AppUninstallRoots& roots, const QString& bundleID)
{
    const QString entryName = bundleID + QStringLiteral(".desktop");
    return {
        roots.configHome + QLatin1Char('/') + bundleID,
        roots.dataHome + QLatin1Char('/') + bundleID,
        roots.cacheHome + QLatin1Char('/') + bundleID,
        roots.stateHome + QLatin1Char('/') + bundleID,
        roots.inHome(QStringLiteral("/.var/app/") + bundleID),
        roots.dataHome + QStringLiteral("/applications/") + entryName,
        roots.configHome + QStringLiteral("/autostart/") + entryName,
    };
}

void AppUninstallDesktopEntryLocations::scan(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    for (const QString& bundleID : collector.validBundleIDs()) {
        if (scanner.isCancelled())
            return;
        const QString reason = AppUninstallScanner::reason(QStringLiteral("uninstall.reason.bundleIDExact"),
                                                           QStringLiteral("Exact bundle ID match: %@"), bundleID);
        for (const QString& location : locations(scanner.roots(), bundleID)) {
            if (AppUninstallScanner::exists(location))
                collector.add(location, AppUninstallRisk::certain, reason);
        }
    }
}

} // namespace quaymark
