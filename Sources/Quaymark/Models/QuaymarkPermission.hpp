#pragma once

#include <QString>

namespace quaymark {

// A permission a feature may need before it acts. Automation names the application whose
// scripting it drives.
struct QuaymarkPermission {
    enum class Kind { accessibility, fullDiskAccess, automation };

    Kind kind = Kind::accessibility;
    QString targetBundleIdentifier; // automation only
    QString targetApplicationName;  // automation only

    static QuaymarkPermission accessibility() { return {Kind::accessibility, {}, {}}; }
    static QuaymarkPermission fullDiskAccess() { return {Kind::fullDiskAccess, {}, {}}; }
    static QuaymarkPermission automation(QString bundleIdentifier, QString applicationName)
    {
        return {Kind::automation, std::move(bundleIdentifier), std::move(applicationName)};
    }

    bool operator==(const QuaymarkPermission&) const = default;
};

} // namespace quaymark
