#pragma once

#include "Platform/System/PermissionStatus.hpp"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark::platform {

// The permission states a newly started copy of the program reads, as the running program
// keeps them in its private runtime folder.
struct FreshProcessPermissionStates {
    PermissionStatus fullDiskAccess = PermissionStatus::NotDetermined;
    PermissionStatus screenRecording = PermissionStatus::NotDetermined;
    PermissionStatus accessibility = PermissionStatus::NotDetermined;
    QHash<QString, PermissionStatus> automation; // by target bundle identifier
    QSet<QString> running;                       // bundle identifiers of the running applications
    // The user's own desktop: the copy tests the home folder for Full Disk Access and may
    // record the screen; only Automation comes from this file.
    bool readsSystem = false;
    bool operator==(const FreshProcessPermissionStates&) const = default;
};

// One small JSON file, replaced whole by a rename, readable by this user alone.
class PermissionStateFile {
public:
    static constexpr qsizetype maximumBytes = 64 * 1024;
    static constexpr qsizetype maximumAutomationTargets = 512;
    static constexpr qsizetype maximumRunning = 1024;
    static constexpr qsizetype maximumBundleIdentifierLength = 255;
    static constexpr const char* fileName = "permission-states.json";

    static QByteArray encode(const FreshProcessPermissionStates& states);
    // Empty for anything but a well-formed file of this format within the bounds.
    static std::optional<FreshProcessPermissionStates> decode(const QByteArray& text);

    // Writes next to `path` and renames over it; mode 0600. False when it could not.
    static bool write(const QString& path, const FreshProcessPermissionStates& states);
    // Reads only a regular file of this user, not a link, that no one else may read or write.
    static std::optional<FreshProcessPermissionStates> read(const QString& path);
};

} // namespace quaymark::platform
