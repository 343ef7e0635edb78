#pragma once

#include <QString>

namespace quaymark {

// The application an Automation permission is granted for: the name shown in (and matched
// against) the permission list, and its bundle identifier.
struct AutomationPermissionTarget {
    QString name;
    QString bundleIdentifier;
    bool operator==(const AutomationPermissionTarget&) const = default;
};

} // namespace quaymark
