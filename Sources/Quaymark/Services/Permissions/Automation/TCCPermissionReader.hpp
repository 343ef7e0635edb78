#pragma once

#include "Models/Permissions/AutomationPermissionTarget.hpp"
#include "Services/Permissions/PermissionProbeAnswer.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// The thirteen applications the program drives by events, and one Automation status per target:
// the grant stored in the desktop's database, else the self-probe's recent answer. Never prompts.
// Any thread; off the main thread the probe fallback may start a child process and wait for it.
class TCCPermissionReader {
public:
    // Where the stored grants come from; installed at start-up (until then nothing is stored and
    // only the probe answers).
    struct Configuration {
        std::optional<QString> clientBundleIdentifier; // the program's own
        QString databasePath;                          // empty: no stored grants
        // The desktop's major version where it has one; from 27 on the database is not read.
        std::optional<int> systemMajorVersion;
        // Answers a target without a stored grant, any thread; none: the process probe's cache
        // (which probes only off the main thread).
        AutomationStatusReader fallback;
        // Runs before the database is read, off the main thread only (a writer of the demo's
        // database finishing its writes).
        std::function<void()> beforeRead;
    };
    static void install(Configuration configuration);
    static Configuration configuration();

    // The table, in display order.
    static const QList<AutomationPermissionTarget>& automationTargets();
    static QStringList automationTargetBundleIdentifiers();
    // The given targets first, then the table; the first of each bundle identifier (ignoring case)
    // is kept.
    static QList<AutomationPermissionTarget> automationTargets(const QList<AutomationPermissionTarget>& prioritizing);

    // One entry per distinct identifier passed (exact keys).
    static QHash<QString, TCCPermissionStatus> automationStatuses(const QStringList& targetBundleIdentifiers);
    // Unknown unless `clientBundleIdentifier` is the program's own.
    static TCCPermissionStatus automationStatus(const QString& targetBundleIdentifier,
                                                const std::optional<QString>& clientBundleIdentifier);

    // Whether the stored grants are read on a desktop of this version.
    static bool readsStoredGrants(const std::optional<int>& systemMajorVersion);
};

} // namespace quaymark
