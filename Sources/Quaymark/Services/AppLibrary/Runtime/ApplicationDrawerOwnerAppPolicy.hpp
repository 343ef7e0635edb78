#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// Which application owns a bundle: the outermost application bundle around it, the parent
// process's application, or the host an updater helper serves.
class ApplicationDrawerOwnerAppPolicy {
public:
    using RegisteredApplications = std::function<QList<QUrl>(const QString& bundleIdentifier)>;

    // The update framework's own folder name, and the bundle identifier of its helper program.
    static inline const QString updateFrameworkBundleIdentifier = QStringLiteral("org.quaymark.UpdateFramework");
    static inline const QString updaterHelperBundleIdentifier = QStringLiteral("org.quaymark.UpdateFramework.Updater");

    ApplicationDrawerOwnerAppPolicy() = delete;

    // An application bundle: the extension "app" (a bundle folder) or "desktop" (a desktop
    // entry), in any case.
    static bool isApplicationBundlePath(const QString& path);
    // The name without a trailing ".app" or ".desktop" (case-sensitive).
    static QString withoutBundleExtension(const QString& name);

    static std::optional<QUrl> containingApplicationURL(const QUrl& url);
    static std::optional<QUrl> ownerApplicationURL(const QUrl& bundleURL, const std::optional<QUrl>& parentApplicationURL,
                                                   const RegisteredApplications& registeredApplications);
    static std::optional<QString> updaterHostBundleIdentifier(const QUrl& bundleURL);
};

} // namespace quaymark
