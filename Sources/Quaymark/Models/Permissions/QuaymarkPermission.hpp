#pragma once

#include <QString>

namespace quaymark {

// A permission a feature may need before it acts. Automation names the application whose
// scripting it drives; browser JavaScript names the browser whose pages must accept the scripts
// it is sent (its own setting, not a privacy permission). App background activity is the root Trash
// helper's daemon, allowed to run.
struct QuaymarkPermission {
    enum class Kind { accessibility, fullDiskAccess, automation, browserJavaScript, appBackgroundActivity, screenRecording };

    Kind kind = Kind::accessibility;
    QString targetBundleIdentifier; // automation and browser JavaScript only
    QString targetApplicationName;  // automation and browser JavaScript only

    static QuaymarkPermission accessibility() { return {Kind::accessibility, {}, {}}; }
    static QuaymarkPermission fullDiskAccess() { return {Kind::fullDiskAccess, {}, {}}; }
    static QuaymarkPermission appBackgroundActivity() { return {Kind::appBackgroundActivity, {}, {}}; }
    static QuaymarkPermission screenRecording() { return {Kind::screenRecording, {}, {}}; }
    static QuaymarkPermission automation(QString bundleIdentifier, QString applicationName)
    {
        return {Kind::automation, std::move(bundleIdentifier), std::move(applicationName)};
    }
    static QuaymarkPermission browserJavaScript(QString bundleIdentifier, QString applicationName)
    {
        return {Kind::browserJavaScript, std::move(bundleIdentifier), std::move(applicationName)};
    }

    bool operator==(const QuaymarkPermission&) const = default;
};

} // namespace quaymark
