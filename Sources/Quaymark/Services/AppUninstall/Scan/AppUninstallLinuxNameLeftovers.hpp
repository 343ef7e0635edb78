#pragma once

#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;

// Possible leftovers of a Linux application named after one of its name variants: folders in the
// XDG base folders, dot-files of the home folder and the user's systemd units (with their drop-in
// folders and the links that enable them).
namespace AppUninstallLinuxNameLeftovers {

// The locations probed for one variant, in order: the four base folders' entries of that name,
// then ~/.<variant> and ~/.<variant>rc.
QStringList paths(const QString& variant, const AppUninstallRoots& roots);
// The user's systemd unit folder, $XDG_CONFIG_HOME/systemd/user.
QString userUnitFolder(const AppUninstallRoots& roots);
// A unit file (".service", ".socket", ".timer", ".path", ".target") whose name before the suffix is
// a variant alone or followed by " ", "-", "_", "." (letter case ignored); the variant matched.
std::optional<QString> matchingUnitVariant(const QString& entryName, const QStringList& nameVariants);
// The folders of enabled units' links inside the unit folder ("default.target.wants", ...).
bool isUnitLinkFolder(const QString& entryName);
// Probes the locations of every variant and lists the user's unit folder; every finding is possible.
void scanLinuxNameLeftovers(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallLinuxNameLeftovers
} // namespace quaymark
