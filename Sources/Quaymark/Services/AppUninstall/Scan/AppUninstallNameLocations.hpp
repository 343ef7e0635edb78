#pragma once

#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;

// The third stage of the leftover scan: locations named exactly after each name variant of the
// application, in the user's Library, the home folder's dot-folders and at system level.
namespace AppUninstallNameLocations {

// A location is its prefix, then the variant unchanged, then its suffix.
struct Location {
    const char* prefix;
    const char* suffix;
};

// The twelve system-level locations (the text as it stands), in probing order.
std::span<const Location> systemLocations();

// The paths probed for one variant: the home locations, then the system ones.
QStringList paths(const QString& variant, const AppUninstallRoots& roots);

// Probes every location of every name variant; each finding is possible.
void scanNameExactPaths(const AppUninstallScanner& scanner, AppUninstallCollector& collector);
// For each name variant (until cancelled), offers each of its locations that exists as a possible
// name match.
void offerExistingLocations(const AppUninstallScanner& scanner, AppUninstallCollector& collector,
                            const std::function<QStringList(const QString& variant)>& locations);

} // namespace AppUninstallNameLocations
} // namespace quaymark
