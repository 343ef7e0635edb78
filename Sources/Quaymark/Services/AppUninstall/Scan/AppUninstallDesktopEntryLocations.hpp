#pragma once

#include <QString>
#include <QStringList>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;
struct AppUninstallRoots;

// The freedesktop stage: what is named exactly after the application's id in the XDG folders and
// Flatpak's per-app folder, the user's own desktop entry and its autostart file; all certain.
namespace AppUninstallDesktopEntryLocations {

// The locations of one identifier, in probing order.
QStringList locations(const AppUninstallRoots& roots, const QString& bundleID);

void scan(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallDesktopEntryLocations

} // namespace quaymark
