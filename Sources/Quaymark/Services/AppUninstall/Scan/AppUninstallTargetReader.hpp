#pragma once

#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"

#include <QByteArray>
#include <QVariantMap>

namespace quaymark {

// Completes a target from its desktop entry: executable, StartupWMClass, how it was installed,
// what is moved as the application and, for a package manager's application, its remove command.
// Reads files: call it off the main thread.
namespace AppUninstallTargetReader {

AppUninstallTarget read(AppUninstallTarget target, const AppUninstallRoots& roots);
// A bundle folder's Contents/Info.plist as a dictionary; empty when missing, unreadable or no dictionary.
QVariantMap infoDictionary(const QString& bundlePath);
// The same from an entry's contents, for tests and the fuzz target; dpkg is asked nothing.
AppUninstallTarget fromEntry(AppUninstallTarget target, const QByteArray& entryContents, const AppUninstallRoots& roots,
                             const std::optional<QString>& dpkgPackage);

} // namespace AppUninstallTargetReader

} // namespace quaymark
