#pragma once

#include <QString>
#include <QStringList>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;
struct AppUninstallRoots;

// Stage 1: the fixed locations named exactly after each valid bundle identifier, and those of the
// application's iCloud containers; every one found is certain.
namespace AppUninstallBundleIDExactPaths {

// The user-level locations of an identifier, in probing order; the per-user cache folder row
// only when cacheFolder is not empty.
QStringList userLocations(const AppUninstallRoots& roots, const QString& bundleID, const QString& cacheFolder);
// The system-level locations of an identifier, in probing order.
QStringList systemLocations(const AppUninstallRoots& roots, const QString& bundleID);
// The three locations of an iCloud container.
QStringList iCloudContainerPaths(const AppUninstallRoots& roots, const QString& containerID);
// The per-user cache folder: the XDG cache folder of the roots.
QString userCacheFolder(const AppUninstallRoots& roots);

void scan(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallBundleIDExactPaths

} // namespace quaymark
