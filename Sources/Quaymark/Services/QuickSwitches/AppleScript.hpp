#pragma once

#include "Services/QuickSwitches/VeroVavoroEnvironment.hpp"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quaymark {

// Scripts of the quick switches: the script text and what it does in words the script runner's
// simulated applications carry out. Every script goes to the runner whole, never through a shell.
class AppleScript {
public:
    struct Script {
        QString targetBundleIdentifier; // empty: the interpreter's own commands
        QString source;
        QString operation;
        QVariantMap parameters;
    };

    static inline const QString systemEventsBundle = QStringLiteral("com.apple.systemevents");

    // Fails with commandFailed and the interpreter's output. A failure for a missing automation
    // permission also starts the System Events guidance (presentation only) first.
    static QCoro::Task<std::expected<void, VeroVavoroError>> run(std::shared_ptr<const VeroVavoroEnvironment> environment, Script script);
    // The script's answer, trimmed; never starts guidance.
    static QCoro::Task<std::expected<QString, VeroVavoroError>> string(std::shared_ptr<const VeroVavoroEnvironment> environment,
                                                                       Script script);
    // "true", "yes" or "1" (any letter case) is true; any other answer false.
    static QCoro::Task<std::expected<bool, VeroVavoroError>> boolean(std::shared_ptr<const VeroVavoroEnvironment> environment,
                                                                     Script script);

    // The interpreter's words for a refused automation permission: -1743, or "not authorized" or
    // "not permitted" in any letter case.
    static bool isAutomationDenied(const QString& output);
    // Makes the System Events guidance the coordinator's pending request and shows it.
    static void startAutomationGuidance(PermissionFlowCoordinator& coordinator);
};

} // namespace quaymark
