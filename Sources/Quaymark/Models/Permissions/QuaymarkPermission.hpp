#pragma once

#include <QHashFunctions>
#include <QString>

namespace quaymark {

// A permission a feature may need before it acts. Automation names the application whose
// scripting it drives; browser JavaScript names the browser whose pages must accept the scripts
// it is sent (its own setting, not a privacy permission). App background activity is the root Trash
// helper's daemon, allowed to run. Two permissions are the same when their ids are: the
// application name is only shown.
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

    static inline const QString accessibilityID = QStringLiteral("accessibility");
    static inline const QString screenRecordingID = QStringLiteral("screen-recording");
    static inline const QString appBackgroundActivityID = QStringLiteral("app-background-activity");
    static inline const QString fullDiskAccessID = QStringLiteral("full-disk-access");
    static inline const QString automationIDPrefix = QStringLiteral("automation:");
    static inline const QString browserJavaScriptIDPrefix = QStringLiteral("browser-javascript:");

    // "automation:" or "browser-javascript:" directly followed by the bundle identifier as given;
    // a fixed word for the others.
    QString id() const
    {
        switch (kind) {
        case Kind::accessibility: return accessibilityID;
        case Kind::screenRecording: return screenRecordingID;
        case Kind::appBackgroundActivity: return appBackgroundActivityID;
        case Kind::fullDiskAccess: return fullDiskAccessID;
        case Kind::automation: return automationIDPrefix + targetBundleIdentifier;
        case Kind::browserJavaScript: return browserJavaScriptIDPrefix + targetBundleIdentifier;
        }
        return {};
    }

    friend bool operator==(const QuaymarkPermission& a, const QuaymarkPermission& b) { return a.id() == b.id(); }
    friend size_t qHash(const QuaymarkPermission& permission, size_t seed = 0) { return qHash(permission.id(), seed); }
};

} // namespace quaymark
