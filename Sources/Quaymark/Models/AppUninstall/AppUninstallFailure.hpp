#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The permission a retry of a failed move would need; appBackgroundActivity is asked for first.
enum class AppUninstallPermissionRequirement {
    appBackgroundActivity, // the root Trash helper must be allowed to run
    fullDiskAccess,
};

inline size_t qHash(AppUninstallPermissionRequirement value, size_t seed = 0)
{
    return ::qHash(static_cast<int>(value), seed);
}

// Why an uninstall run ended before any item was moved.
enum class AppUninstallPermissionInterruption {
    canceled,
    openedSettings, // the permission guidance was opened for the user
};

// One item that could not be moved.
struct AppUninstallFailure {
    QString id;
    QString path;
    QString message; // localised
    std::optional<AppUninstallPermissionRequirement> requiredPermission;

    bool operator==(const AppUninstallFailure& other) const = default;
};

// The two permissions the uninstaller relies on, read afresh each time.
struct AppUninstallPermissionState {
    bool isAppBackgroundActivityEnabled = false;
    bool isFullDiskAccessEffective = false;

    bool operator==(const AppUninstallPermissionState& other) const = default;
};

// Reads the current state; the service supplies it, so nothing is cached.
using AppUninstallPermissionStateReader = std::function<AppUninstallPermissionState()>;

} // namespace quaymark
