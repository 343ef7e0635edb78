#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace quaymark::platform {

// How an application takes part in the desktop: a Dock icon and menu bar (regular), only windows
// (accessory), or nothing visible (prohibited).
enum class ActivationPolicy { Regular, Accessory, Prohibited };

QString toRaw(ActivationPolicy policy);
std::optional<ActivationPolicy> activationPolicyFromRaw(const QString& raw);

// One running application as the workspace reports it.
struct RunningApplication {
    qint32 pid = 0;
    QString bundleIdentifier; // empty when the application has none
    QString bundlePath;       // empty when the process has no bundle
    QString name;             // localised name; empty when unknown
    ActivationPolicy activationPolicy = ActivationPolicy::Regular;
    bool isActive = false;
    bool isHidden = false;
    std::optional<QDateTime> launchDate;
    QImage icon;
    bool isFinishedLaunching = true;

    bool hasBundleIdentifier() const { return !bundleIdentifier.isEmpty(); }
    bool operator==(const RunningApplication& other) const = default;
};

// Activation flags. AllWindows brings every window of the application forward, not only the key
// window.
enum class ActivationOption : unsigned { None = 0, AllWindows = 1 };

// How an application is opened.
struct OpenConfiguration {
    bool activates = true;
    QStringList arguments;
    bool ignoresPersistentState = false; // start without restoring its previous windows
};

enum class WorkspaceErrorKind { ApplicationNotFound, LaunchFailed, NotRunning };

struct WorkspaceError {
    WorkspaceErrorKind kind = WorkspaceErrorKind::LaunchFailed;
    QString message;
};

} // namespace quaymark::platform
