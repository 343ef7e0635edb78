#pragma once

#include <QSet>
#include <QString>

namespace quaymark {

// What the uninstaller treats with care: the system's own identifiers, agents that need their
// maker's uninstaller, sensitive applications and paths that always need the user's review.
namespace AppUninstallProtection {

bool isSystemCriticalBundleID(const QString& bundleID);
bool needsOfficialUninstaller(const QSet<QString>& bundleIDs, const QString& appName, const QString& appPath);
bool isSensitiveApp(const QSet<QString>& bundleIDs, const QString& appName);
// Keychains, passwords, credentials, key rings, ~/.ssh, ~/.gnupg and the like, letter case ignored.
bool shouldRequireManualReview(const QString& path);

} // namespace AppUninstallProtection

} // namespace quaymark
