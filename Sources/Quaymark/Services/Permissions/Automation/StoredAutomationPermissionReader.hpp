#pragma once

#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QHash>
#include <QString>

#include <optional>

namespace quaymark {

// The Automation grants the desktop stored for one client in its per-user permission database:
// target bundle identifier (exactly as stored) to allowed or denied, the most recently modified
// row of each target winning. Opened read-only for one call, never written; any failure (no
// client, no file, no table, a corrupt file) gives what was read so far, often nothing. Any
// thread, but it reads a file: never call it on the main thread.
class StoredAutomationPermissionReader {
public:
    static constexpr int busyTimeoutMilliseconds = 50;
    // Stored values read: 2 allowed, 0 denied; every other value leaves the target to the probe.
    static constexpr int allowedValue = 2;
    static constexpr int deniedValue = 0;
    // Targets read at most from one database.
    static constexpr qsizetype maximumTargets = 4096;

    static QHash<QString, TCCPermissionStatus> statuses(const std::optional<QString>& clientBundleIdentifier,
                                                        const QString& databasePath);

    // The user's own database: "Library/Application Support/com.apple.TCC/TCC.db" under `home`.
    static QString userDatabasePath(const QString& home);
    // The statement run, its client bound as parameter 1.
    static const QString& query();
};

} // namespace quaymark
